// Brings a top-level window to the front: shown, no longer minimised and raised, with its open modal
// dialog (and a box over that) raised above it, and the one the user answers now activated. The window
// system may still decline to hand over the focus (focus-stealing prevention) and mark it instead.
#pragma once

class QWidget;

namespace platform {

void BringToFront(QWidget& window);

}  // namespace platform
