// The hex rows of a byte buffer as the memo shows them.
#pragma once

#include <QString>

#include "components/MemoGeometry.h"

namespace memo {

// The rows of data from firstRow to the end: each byte as two upper-case hex digits and a space, three more
// spaces after the middle byte of a row that has a gap (also when it is the last byte), and a line break
// ('\n', one block separator in the text control) after every full row. A partial last row has none.
// Empty when firstRow starts at or past the end of data.
QString RenderRows(const unsigned char* data, unsigned long size, const RowGeometry& g, unsigned long firstRow);

}  // namespace memo
