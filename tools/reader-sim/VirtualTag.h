#pragma once

#include "ValueProfile.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

namespace plova::sim {

// What the operator configures for one tag.
struct TagSetup
{
    QByteArray uid; // 16 uppercase hexadecimal characters
    int kind = 1;   // 1, 2, 3; 0 = two-word report without a reading
    QString name;
    ValueProfile temperature = ValueProfile::steady(25);
    ValueProfile second = ValueProfile::steady(50); // humidity (kind 2) or second temperature
    int rssi = 180;                                 // centre of the signal strength
    int lqi = 200;                                  // centre of the link quality
    int battery = 10;                               // 0..14, 15 = no level reported
    double keyRate = 0.05;                          // chance per report that the key gets pressed
};

// The radio and sensor fields of one transmission, as hexadecimal text.
struct Transmission
{
    QByteArray rssi;
    QByteArray lqi;
    QByteArray di;
    QByteArray word1;
    QByteArray word2; // empty for a single-word report
};

// One tag in range of the simulated reader: its setup plus what changes from
// one transmission to the next. Its random numbers are its own, so faults
// and other tags never change its values.
class VirtualTag
{
public:
    VirtualTag(const TagSetup &setup, quint32 seed);

    const TagSetup &setup() const { return m_setup; }

    // The next transmission at `seconds` after start.
    Transmission transmit(double seconds);
    // Payload (between STX and the check digits) of a report in the tag's
    // own layout: 31 characters for kind 1, 35 for the others.
    QByteArray reportPayload(const Transmission &t) const;
    // Payload of the 27-character report without sensor words.
    QByteArray plainPayload(const Transmission &t) const;
    // Payload of the 28-character key report.
    QByteArray keyPayload(const Transmission &t) const;

    // A reader restart: the next transmission carries the start flag again.
    void restart() { m_started = false; }

private:
    int statusByte();

    TagSetup m_setup;
    QRandomGenerator m_rng;
    bool m_started = false;
    int m_pressedFor = 0;
};

} // namespace plova::sim
