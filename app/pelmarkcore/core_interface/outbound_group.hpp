#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

namespace quillon {

// Where an outbound leaves the internet, as the engine last found it.
struct IpInfo {
    QString ip;
    QString countryCode;
    QString region;
    QString city;
    int asn = 0;
    QString org;
    double latitude = 0;
    double longitude = 0;
    QString postalCode;

    bool operator==(const IpInfo&) const = default;
};

// One outbound of a group, with the delay of its last URL test (0: not
// tested yet).
struct OutboundInfo {
    QString tag;
    QString type;
    // Invalid when never tested.
    QDateTime urlTestTime;
    int urlTestDelay = 0;
    IpInfo ipInfo;
    bool isSelected = false;
    bool isGroup = false;
    bool isSecure = false;
    bool isVisible = false;
    quint32 port = 0;
    QString host;
    QString tagDisplay;
    QString groupSelectedTag;
    QString groupSelectedTagDisplay;
    qint64 upload = 0;
    qint64 download = 0;
    QString detour;

    bool operator==(const OutboundInfo&) const = default;
};

// A group of outbounds as the engine reports it.
struct OutboundGroup {
    QString tag;
    QString type;
    QString selected;
    bool selectable = false;
    bool isExpand = false;
    std::vector<OutboundInfo> items;

    bool operator==(const OutboundGroup&) const = default;
};

using OutboundGroups = std::vector<OutboundGroup>;

}  // namespace quillon
