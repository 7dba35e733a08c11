/*
 * Reads the active reader from one comma-separated "MAIN"/"READER" entry of the settings file and
 * formats it as one line of text.
 */
#include "settings/ActiveReader.h"

#include "platform/VisibleText.h"
#include "settings/IniFile.h"

namespace plova {

bool loadActiveReader(const IniFile &settings, ActiveReader &reader)
{
    // Cleared first, so a false return never leaves fields from an earlier reader.
    reader.clear();
    if (!settings.exists()) {
        settings.createIfMissing();
        return false;
    }
    const QStringList fields = splitFields(settings.readString(QStringLiteral("MAIN"), QStringLiteral("READER")));
    // Fields are key, name, mode, address, then four parameter fields. Mode "1" means TCP and
    // keeps field 4 only; any other mode is serial and rejoins fields 4 to 7 with commas.
    if (fields.size() < 8)
        return false;
    reader.key = fields.at(0);
    reader.name = visibleText(fields.at(1));
    reader.address = fields.at(3);
    if (fields.at(2) == QLatin1String("1")) {
        reader.linkMode = TcpMode;
        reader.parameter = fields.at(4);
    } else {
        reader.linkMode = SerialMode;
        reader.parameter = fields.mid(4, 4).join(u',');
    }
    return true;
}

QString activeReaderText(const ActiveReader &reader)
{
    if (!reader.isSet())
        return QString();
    return QStringLiteral("        ") + reader.name + u'[' + reader.address + u':' + reader.parameter + u']';
}

} // namespace plova
