// Any bytes as a settings file: reading must not crash, and a change written
// back must read back as written while every other key keeps its value.
#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace plova;

namespace {

const QStringList kSections = {QStringLiteral("MAIN"), QStringLiteral("MX530"), QStringLiteral("Tag")};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every key of the known sections with its value, in file order.
QStringList Contents(const IniDocument &doc)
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
    Check(settings.readString(QStringLiteral("MAIN"), QStringLiteral("READER"))
          == before.value(QStringLiteral("MAIN"), QStringLiteral("READER")));
    for (const QString &key : before.keys(QStringLiteral("Tag")))
        Check(!SplitFields(before.value(QStringLiteral("Tag"), key)).isEmpty());

    // The changes run in memory: writing the file through a synced temporary
    // file would cost more than everything else here.
    const QStringList contents = Contents(before);
    Check(Contents(IniDocument::parse(before.serialize())) == contents);

    const QString section = QStringLiteral("MX530"), key = QStringLiteral("NAME001");
    const QString entry = section + u'/' + key + u'=';
    QStringList others = contents;
    others.removeIf([&](const QString &pair) { return pair.startsWith(entry, Qt::CaseInsensitive); });

    IniDocument changed = before;
    const QString value = QStringLiteral("Lab reader 2,0,COM3,9600,e,8,1");
    Check(changed.setValue(section, key, value));
    changed = IniDocument::parse(changed.serialize());
    Check(changed.value(QStringLiteral("mx530"), QStringLiteral("name001")) == value);
    Check(changed.value(QStringLiteral("MAIN"), QStringLiteral("READER")) == before.value(QStringLiteral("MAIN"), QStringLiteral("READER")));

    changed.removeKey(section, key);
    changed = IniDocument::parse(changed.serialize());
    Check(!changed.contains(section, key));
    Check(Contents(changed) == others);

    changed.removeSection(QStringLiteral("Tag"));
    Check(IniDocument::parse(changed.serialize()).keys(QStringLiteral("Tag")).isEmpty());
    return 0;
}
