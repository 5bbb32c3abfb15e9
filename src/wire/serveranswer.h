#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace kepaprs {

// What an internet server says about the connection in its comment lines.
//
// The login "user CALL pass NUMBER ..." is answered with one comment line:
//   # logresp CALL verified, server NAME
//   # logresp CALL unverified, server NAME
// A "#filter SPEC" command (the on-connect line, or one sent later) is answered, by the servers
// that answer it, with
//   # filter SPEC active                    (some say "# filter SPEC is active")
//   # Parse errors on filter spec: 'PART'   (a line for each part the server could not read)
// Every other comment line (the banner, the keep-alive notes) is no answer.
//
// The callsign and the filter come from the server: they are cut to a few dozen bytes and every
// byte a display cannot show (C0 and C1 controls, DEL) becomes '?', so a hostile server can
// neither flood the status bar nor put control characters into it.
struct ServerAnswer {
    enum class Kind { None, Verified, Unverified, FilterActive, FilterRefused };

    static constexpr qsizetype kCallLimit = 16;
    static constexpr qsizetype kFilterLimit = 64;

    Kind kind = Kind::None;
    // The callsign logged in, or the filter (part); printable Latin-1. Cut texts end in "...".
    QByteArray text;
};

ServerAnswer ReadServerAnswer(QByteArrayView line);

// `text` with every byte a display cannot show replaced, at most `limit` bytes of it kept.
QByteArray PrintableText(QByteArrayView text, qsizetype limit);

} // namespace kepaprs
