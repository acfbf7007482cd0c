// A stretch of the hex view's text as it stood when it was taken, held as the bytes it shows (one byte for
// each byte, where its text takes three characters of two bytes each and more) and written out as text only
// when asked for. The clipboard holds a large selection this way: selecting or copying all of a 100 MiB
// buffer costs a copy of the bytes, and the text is made when something pastes it.
#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

#include "components/MemoTextModel.h"

namespace memo {

class TextSnapshot {
public:
    // The characters from `from` to `to` of the text as it is now; later changes to it do not show. Null
    // when there is no memory for the bytes.
    static std::unique_ptr<TextSnapshot> Take(const TextModel& text, qint64 from, qint64 to);

    QString Text() const { return m_model.Text(m_from, m_to); }

private:
    TextSnapshot(std::unique_ptr<unsigned char[]> bytes, const TextModel& text, qint64 from, qint64 to);

    TextModel m_model;  // over a block as large as the text's bytes, of which only the stretch's rows are copied
    qint64 m_from;
    qint64 m_to;
};

}  // namespace memo
