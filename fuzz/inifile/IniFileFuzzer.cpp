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
    Check(SplitFields(settings.readString(QStringLiteral("MAIN"), QStringLiteral("READER"))).size() >= 1);
    for (const QString &key : settings.keys(QStringLiteral("Tag")))
        SplitFields(settings.readString(QStringLiteral("Tag"), key));

    // Rewriting without a change keeps every value.
    Check(Contents(IniDocument::parse(before.serialize())) == Contents(before));

    const QString value = QStringLiteral("Lab reader 2,0,COM3,9600,e,8,1");
    Check(settings.writeString(QStringLiteral("MX530"), QStringLiteral("NAME001"), value));
    Check(settings.readString(QStringLiteral("mx530"), QStringLiteral("name001")) == value);
    Check(settings.readString(QStringLiteral("MAIN"), QStringLiteral("READER"))
          == before.value(QStringLiteral("MAIN"), QStringLiteral("READER")));

    Check(settings.deleteKey(QStringLiteral("MX530"), QStringLiteral("NAME001")));
    Check(!settings.read().contains(QStringLiteral("MX530"), QStringLiteral("NAME001")));
    Check(settings.eraseSection(QStringLiteral("Tag")));
    Check(settings.keys(QStringLiteral("Tag")).isEmpty());
    return 0;
}
