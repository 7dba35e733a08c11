// Any bytes as a settings file: reading must not crash, and a change written
// back must read back as written while every other key keeps its value.
#include "settings/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace plova;

namespace {

const QStringList kSections = {QStringLiteral("MAIN"), QStringLiteral("MX530"), QStringLiteral("Tag")};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every key of the known sections with its value, in file order.
QStringList entriesOf(const IniDocument &doc)
{
    QStringList pairs;
    for (const QString &section : kSections) {
        for (const QString &key : doc.keys(section))
            pairs << section + u'/' + key + u'=' + doc.value(section, key);
    }
    return pairs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ORMX530.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    const IniFile settings(path);
    const IniDocument before = settings.read();
    check(settings.readString(QStringLiteral("MAIN"), QStringLiteral("READER"))
          == before.value(QStringLiteral("MAIN"), QStringLiteral("READER")));
    for (const QString &key : before.keys(QStringLiteral("Tag")))
        check(!splitFields(before.value(QStringLiteral("Tag"), key)).isEmpty());

    // The changes run in memory: writing the file through a synced temporary
    // file would cost more than everything else here.
    const QStringList contents = entriesOf(before);
    check(entriesOf(IniDocument::parse(before.serialize())) == contents);

    const QString section = QStringLiteral("MX530"), key = QStringLiteral("NAME001");
    const QString entry = section + u'/' + key + u'=';
    QStringList others = contents;
    others.removeIf([&](const QString &pair) { return pair.startsWith(entry, Qt::CaseInsensitive); });

    IniDocument changed = before;
    const QString value = QStringLiteral("Lab reader 2,0,COM3,9600,e,8,1");
    check(changed.setValue(section, key, value));
    changed = IniDocument::parse(changed.serialize());
    check(changed.value(QStringLiteral("mx530"), QStringLiteral("name001")) == value);
    check(changed.value(QStringLiteral("MAIN"), QStringLiteral("READER"))
          == before.value(QStringLiteral("MAIN"), QStringLiteral("READER")));

    changed.removeKey(section, key);
    changed = IniDocument::parse(changed.serialize());
    check(!changed.contains(section, key));
    check(entriesOf(changed) == others);

    changed.removeSection(QStringLiteral("Tag"));
    check(IniDocument::parse(changed.serialize()).keys(QStringLiteral("Tag")).isEmpty());
    return 0;
}
