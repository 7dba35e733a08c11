#pragma once

#include <QString>

namespace plova {

class IniFile;

enum LinkMode { SerialMode = 0, TcpMode = 1 };

// The reader in use. An empty name means no reader is set up.
struct ActiveReader
{
    QString key; // "NAME" + three digits
    QString name;
    int linkMode = SerialMode;
    QString address;   // serial port name, or TCP host
    QString parameter; // "115200,n,8,1", or the TCP port as text

    bool isSet() const { return !name.isEmpty(); }
    void clear() { *this = ActiveReader(); }
};

// Clears the reader, then fills it from "MAIN"/"READER"; creates an empty
// settings file when there is none. True when a complete entry was found.
// The name's control characters are made visible (visibleText).
bool loadActiveReader(const IniFile &settings, ActiveReader &reader);

// Eight blanks, name, "[", address, ":", parameter, "]"; empty when no reader
// is set up.
QString activeReaderText(const ActiveReader &reader);

} // namespace plova
