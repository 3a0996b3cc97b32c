#include "platform/portmap/UpnpIgdClient.h"

#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <memory>

namespace {
constexpr int conflictInMappingEntry = 718;
constexpr int onlyPermanentLeasesSupported = 725;
constexpr const char* mappingDescription = "Zelvanor";

struct DeviceListDeleter {
    void operator()(UPNPDev* list) const { freeUPNPDevlist(list); }
};

// Whether a UPNP_GetValidIGD result names an IGD that is connected to its WAN.
// One whose own address is reserved (a second NAT in front) counts: that
// address is what tells the user why viewers cannot come in directly.
bool isConnectedIgd(int result, UPNPUrls* urls, IGDdatas* data)
{
#if MINIUPNPC_API_VERSION >= 18
    // 2 is "connected but with a reserved address".
    return result == 1 || result == 2;
#else
    // 2 is "not connected", also given to a connected IGD with a reserved address.
    return result == 1 || (result == 2 && UPNPIGD_IsConnected(urls, data) == 1);
#endif
}

int findValidIgd(UPNPDev* devices, UPNPUrls* urls, IGDdatas* data, char* lanAddress, int lanLength)
{
#if MINIUPNPC_API_VERSION >= 18
    // The newer call needs this buffer; its contents are dropped, since discover() asks for the
    // external address itself.
    char wanAddress[64] = {};
    return UPNP_GetValidIGD(devices, urls, data, lanAddress, lanLength, wanAddress, sizeof wanAddress);
#else
    return UPNP_GetValidIGD(devices, urls, data, lanAddress, lanLength);
#endif
}
} // namespace

UpnpIgdClient::UpnpIgdClient(std::chrono::milliseconds discoveryWait)
    : discoveryWait(discoveryWait)
{
}

UpnpIgdClient::~UpnpIgdClient()
{
    forget();
}

void UpnpIgdClient::forget()
{
    // urls holds strings allocated by miniupnpc only while haveDevice is set; clearing both
    // afterwards keeps them from being freed twice.
    if (haveDevice)
        FreeUPNPUrls(&urls);
    haveDevice = false;
    urls = {};
    data = {};
    external.clear();
    local.clear();
}

bool UpnpIgdClient::discover()
{
    forget();
    int error = 0;
    std::unique_ptr<UPNPDev, DeviceListDeleter> devices(upnpDiscover(
        static_cast<int>(discoveryWait.count()), nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error));
    if (!devices)
        return false;
    char lanAddress[64] = {};
    const int result = findValidIgd(devices.get(), &urls, &data, lanAddress, sizeof lanAddress);
    if (result <= 0)
        return false;
    // Set before the checks below, so that forget() frees urls even when one of them fails. In
    // that case local stays empty, and addTcpMapping() refuses to work.
    haveDevice = true;
    if (!isConnectedIgd(result, &urls, &data))
        return false;
    char address[40] = {};
    if (UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, address) != UPNPCOMMAND_SUCCESS)
        return false;
    const QString externalText = QString::fromLatin1(address);
    // A gateway without a WAN address may still answer the call with success; such an answer
    // counts as no router found.
    if (externalText.isEmpty() || externalText == QLatin1String("0.0.0.0"))
        return false;
    external = externalText;
    local = QString::fromLatin1(lanAddress);
    return true;
}

int UpnpIgdClient::add(int localPort, int externalPort, std::chrono::seconds lifetime)
{
    const QByteArray externalText = QByteArray::number(externalPort);
    const QByteArray localText = QByteArray::number(localPort);
    const QByteArray leaseText = QByteArray::number(static_cast<qlonglong>(lifetime.count()));
    const QByteArray client = local.toLatin1();
    return UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, externalText.constData(),
        localText.constData(), client.constData(), mappingDescription, "TCP", nullptr, leaseText.constData());
}

std::optional<RouterProtocol::Lease> UpnpIgdClient::addTcpMapping(
    int localPort, int externalPort, std::chrono::seconds lifetime)
{
    if (!haveDevice || local.isEmpty())
        return std::nullopt;
    int result = add(localPort, externalPort, lifetime);
    if (result == onlyPermanentLeasesSupported) {
        lifetime = std::chrono::seconds(0);
        result = add(localPort, externalPort, lifetime);
    }
    if (result == UPNPCOMMAND_SUCCESS)
        return Lease { externalPort, lifetime };
    if (result != conflictInMappingEntry)
        return std::nullopt;
    // The port is taken by another client: let the router pick one.
    const QByteArray externalText = QByteArray::number(externalPort);
    const QByteArray localText = QByteArray::number(localPort);
    const QByteArray leaseText = QByteArray::number(static_cast<qlonglong>(lifetime.count()));
    const QByteArray client = local.toLatin1();
    char reserved[8] = {};
    if (UPNP_AddAnyPortMapping(urls.controlURL, data.first.servicetype, externalText.constData(),
            localText.constData(), client.constData(), mappingDescription, "TCP", nullptr,
            leaseText.constData(), reserved)
        != UPNPCOMMAND_SUCCESS)
        return std::nullopt;
    const int chosen = QByteArray(reserved).toInt();
    if (chosen <= 0 || chosen > 65535)
        return std::nullopt;
    return Lease { chosen, lifetime };
}

bool UpnpIgdClient::removeTcpMapping(int, int externalPort)
{
    if (!haveDevice)
        return false;
    const QByteArray externalText = QByteArray::number(externalPort);
    return UPNP_DeletePortMapping(
               urls.controlURL, data.first.servicetype, externalText.constData(), "TCP", nullptr)
        == UPNPCOMMAND_SUCCESS;
}
