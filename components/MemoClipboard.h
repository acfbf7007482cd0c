// What the hex view's text control puts on the clipboard for a selection: its text, or, for a selection
// of more than a million characters, the bytes it shows with the text made each time something asks for
// it (the text of a whole 100 MiB buffer is 300 million characters).
#pragma once

#include <QtGlobal>

#include "components/MemoTextModel.h"

class QMimeData;

namespace memo {

// The clipboard's data for the characters [from, to) of the text as it is now; later changes do not show.
QMimeData* MimeDataOf(const TextModel& text, qint64 from, qint64 to);

}  // namespace memo
