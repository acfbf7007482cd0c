#include "platform/GettextCatalog.h"

#include <QFile>
#include <QtEndian>

namespace platform {
namespace {

constexpr quint32 kMagic = 0x950412de;
constexpr qsizetype kHeaderBytes = 20;  // magic, revision, count, originals' table, translations' table
constexpr qint64 kLargestCatalogue = 64 * 1024 * 1024;

class Reader {
public:
    Reader(const QByteArray& bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    // The 32-bit word at offset, or false when it lies outside the bytes.
    bool word(quint64 offset, quint32& value) const
    {
        if (offset > quint64(m_bytes.size()) || quint64(m_bytes.size()) - offset < 4)
            return false;
        const uchar* at = reinterpret_cast<const uchar*>(m_bytes.constData()) + offset;
        value = m_bigEndian ? qFromBigEndian<quint32>(at) : qFromLittleEndian<quint32>(at);
        return true;
    }

    // The string that table entry index points to, up to its first zero byte (a plural entry holds its
    // forms one after another), or false when the entry or the string lies outside the bytes.
    bool string(quint32 table, quint32 index, QByteArray& text) const
    {
        quint32 length = 0, offset = 0;
        const quint64 entry = quint64(table) + quint64(index) * 8;
        if (!word(entry, length) || !word(entry + 4, offset))
            return false;
        if (offset > quint64(m_bytes.size()) || quint64(m_bytes.size()) - offset < length)
            return false;
        text = m_bytes.mid(offset, length);
        if (const qsizetype end = text.indexOf('\0'); end >= 0)
            text.truncate(end);
        return true;
    }

private:
    const QByteArray& m_bytes;
    bool m_bigEndian;
};

}  // namespace

GettextCatalog GettextCatalog::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestCatalogue)
        return {};
    return fromBytes(file.read(kLargestCatalogue));
}

GettextCatalog GettextCatalog::fromBytes(const QByteArray& bytes)
{
    GettextCatalog catalogue;
    if (bytes.size() < kHeaderBytes)
        return catalogue;
    // The magic number in the writer's byte order tells the order of every other word.
    quint32 magic = 0;
    const bool bigEndian = !Reader(bytes, false).word(0, magic) || magic != kMagic;
    const Reader reader(bytes, bigEndian);
    quint32 count = 0, originals = 0, translations = 0;
    if (!reader.word(0, magic) || magic != kMagic || !reader.word(8, count) || !reader.word(12, originals) ||
        !reader.word(16, translations))
        return catalogue;
    // Each entry takes 8 bytes of each table: a count the file cannot hold is refused before anything is
    // reserved for it.
    if (count > quint64(bytes.size()) / 16)
        return catalogue;
    for (quint32 i = 0; i < count; ++i) {
        QByteArray original, translation;
        if (!reader.string(originals, i, original) || !reader.string(translations, i, translation))
            return {};
        // The empty message is the catalogue's header; a context is set off by a 0x04 byte.
        if (original.isEmpty() || original.contains('\x04') || translation.isEmpty())
            continue;
        catalogue.m_messages.insert(original, translation);
    }
    return catalogue;
}

QString GettextCatalog::translate(const QString& message) const
{
    return QString::fromUtf8(m_messages.value(message.toUtf8()));
}

}  // namespace platform
