#pragma once

#include "link/ByteLink.h"
#include "link/CommSettings.h"

#include <QString>
#include <functional>
#include <memory>

namespace plova {

// Makes a reader's byte link, bound to its serial device with the line
// settings to apply, or to its TCP peer. A reader link holds at most one at a
// time.
struct LinkPorts
{
    std::function<std::unique_ptr<ByteLink>(const QString &device, const CommSettings &settings)> serial;
    std::function<std::unique_ptr<ByteLink>(const QString &host, quint16 port)> tcp;
};

// Byte links over Qt Serial Port and QTcpSocket.
LinkPorts qtLinkPorts();

} // namespace plova
