#pragma once

namespace kepaprs {

// What a framer makes of the bytes at the head of a receive buffer. Every framer of the links
// answers with this, so a link loops each the same way: take a complete frame and drop its size,
// wait for more when incomplete, and handle a bad or foreign head as its own protocol says.
enum class FrameStatus {
    Incomplete, // more bytes may complete the frame
    Complete,   // a whole frame is there; its framer tells its size
    Bad,        // it cannot become a frame within the framer's bound: too long, or announcing too much
    Foreign,    // not of this protocol at all, so nothing is owed to the peer
};

} // namespace kepaprs
