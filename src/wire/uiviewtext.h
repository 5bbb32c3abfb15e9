#pragma once

#include "wire/framestatus.h"
#include "wire/linebuffer.h"

#include <QByteArrayView>
#include <QString>

#include <string>

namespace kepaprs {

// The UI-View publication: another APRS program publishes every packet it hears as an item text,
// which is rebuilt into a monitor line. Here the publication is a local socket whose name is the
// link's application and topic ("UIView32-UIVData" unless the settings say otherwise), kept in the
// user's runtime folder (UiViewSocketPath).
//
// Wire format: item texts back to back, each ended by a NUL byte. An item text is one leading
// character, a header line, CR LF, the payload and a closing CR LF. The header has two forms:
//   A  " 1:fm SRC to DEST via PATH UI pid=F0"          (characters 3 to 5 of the header are "fm ")
//   B  "SRC>DEST,PATH:" or "SRC>DEST,PATH word...", optionally after a 10-character prefix whose
//      third character is ":"
// Form A keeps source, destination and the path after "via"; form B keeps the address up to its
// first space.
// Texts shorter than 10 characters and texts beginning with "#" are not packets. A published
// packet is a few hundred bytes; a text longer than kUiViewMaxText is not one and is dropped whole.

inline constexpr const char *kUiViewDefaultName = "UIView32-UIVData";
inline constexpr qsizetype kUiViewMaxText = 64 * 1024;
inline constexpr qsizetype kUiViewShortestText = 10;
// How the texts are cut out of the stream.
inline constexpr LineRule kUiViewTexts{LineRule::End::Nul, kUiViewMaxText, true, false};

// What the framing makes of the head of a buffer.
struct UiViewText {
    FrameStatus status = FrameStatus::Incomplete;
    qsizetype size = 0; // the text and its NUL, when complete
};
// Looks at the text at the head of `bytes`; bad when no NUL ends it within kUiViewMaxText bytes.
UiViewText CheckUiViewText(QByteArrayView bytes);

// Rebuilds an item text (without its NUL) into a monitor line that ends at the payload's first line
// end; false for texts that are no packet, whose header holds a line feed or a NUL, or that lack
// the CR, the spaces or the closing line end the rebuilding relies on.
bool UiViewMonitorLine(QByteArrayView text, std::string &line);

// The socket file of the publication `name`: a bare name is placed in the user's runtime folder
// ($XDG_RUNTIME_DIR, which only the user may enter), an absolute path is taken as it is. Empty
// when there is no runtime folder the user owns. The link and uiview-publish both ask here, so
// they meet; never the shared temporary folder, where any local user could create the socket
// first and feed the link.
QString UiViewSocketPath(const QString &name);

} // namespace kepaprs
