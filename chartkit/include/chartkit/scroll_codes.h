// The scroll codes a scroll bar reports, shared by the graph frame's bars and the Data Edit
// dialog's: one home, so a file may use both windows.
#pragma once

namespace chartkit {

enum EScrollCode : int {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
    kScrollTop = 6,
    kScrollBottom = 7,
    kScrollEnd = 8,  // the thumb let go or a move ended
};

}  // namespace chartkit
