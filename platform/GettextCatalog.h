// A GNU gettext message catalogue (.mo) read into memory, for translations that a system keeps only
// there (shared-mime-info 2.4 moved its file-type names out of its XML, which is all Qt reads). The file
// is outside input: a catalogue that is short, cut off or points outside itself gives no translations.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace platform {

class GettextCatalog {
public:
    // The catalogue in the file, or an empty one when it cannot be read or is not a catalogue.
    static GettextCatalog fromFile(const QString& path);
    // The catalogue in these bytes (either byte order), or an empty one.
    static GettextCatalog fromBytes(const QByteArray& bytes);

    bool isEmpty() const { return m_messages.isEmpty(); }
    // The translation of the message, or an empty string when the catalogue has none. Messages with a
    // context or a plural form are not looked up here; a plural entry answers for its singular.
    QString translate(const QString& message) const;

private:
    QHash<QByteArray, QByteArray> m_messages;
};

}  // namespace platform
