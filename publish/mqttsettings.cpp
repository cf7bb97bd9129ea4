/*
 * Validates, stores and overlays the publisher's settings. problem() decides whether a set of
 * settings can be used; load() and save() read and write the "mqtt" group of an INI file below the
 * working directory. startup() returns settings stored by setStartup, else the file's, and
 * readMqttOptions lays command-line options over a settings value and then validates the result
 * with problem().
 */
#include "mqttsettings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSettings>

bool MqttSettings::operator==(const MqttSettings &o) const
{
    return enabled == o.enabled && host == o.host && port == o.port && station == o.station && user == o.user
        && password == o.password && tls == o.tls && caFile == o.caFile;
}

bool MqttSettings::isValidStation(const QString &name)
{
    // First a letter or digit, then up to 63 more of a-z, 0-9, '_' and '-': 1 to 64 characters.
    static const QRegularExpression re(QStringLiteral("^[a-z0-9][a-z0-9_-]{0,63}$"));
    return re.match(name).hasMatch();
}

QString MqttSettings::defaultStation()
{
    QString name = QHostInfo::localHostName().toLower();
    // Example: "Lab.PC 3" becomes "lab-pc-3".
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9_-]")), QStringLiteral("-"));
    name = name.left(64);
    // A name that is empty or starts with '-' or '_' fails the check, giving "station".
    return isValidStation(name) ? name : QStringLiteral("station");
}

QString MqttSettings::problem() const
{
    if (!enabled)
        return QString();
    // A host of spaces alone counts as no host.
    if (host.trimmed().isEmpty())
        return QStringLiteral("MQTT: no broker host is set");
    if (host.contains(QLatin1Char(' ')))
        return QStringLiteral("MQTT: the broker host \"%1\" holds a space").arg(host);
    if (port < 1 || port > 65535)
        return QStringLiteral("MQTT: the broker port must be 1 to 65535");
    if (!isValidStation(station))
        return QStringLiteral("MQTT: the station name \"%1\" is not usable; use 1 to 64 of a-z, 0-9, '-' and '_'")
            .arg(station);
    if (!password.isEmpty() && user.isEmpty())
        return QStringLiteral("MQTT: a password needs a user name");
    // The CA file is only checked when TLS is on.
    if (tls && !caFile.isEmpty() && !QFileInfo(caFile).isReadable())
        return QStringLiteral("MQTT: the CA certificate file %1 cannot be read").arg(caFile);
    return QString();
}

QString MqttSettings::fileName()
{
    return QStringLiteral("./w_work/zqmqtt.ini");
}

MqttSettings MqttSettings::load()
{
    MqttSettings s;
    // The default station is used when the file or its station key is missing.
    s.station = defaultStation();
    if (!QFileInfo::exists(fileName()))
        return s;
    QSettings f(fileName(), QSettings::IniFormat);
    f.beginGroup(QStringLiteral("mqtt"));
    s.enabled = f.value(QStringLiteral("enabled"), false).toBool();
    s.host = f.value(QStringLiteral("host")).toString();
    s.tls = f.value(QStringLiteral("tls"), false).toBool();
    bool ok = false;
    const int port = f.value(QStringLiteral("port")).toInt(&ok);
    // tls is read first, so a missing or non-numeric port becomes 8883 with TLS and 1883 without.
    s.port = ok ? port : (s.tls ? kDefaultTlsPort : kDefaultPort);
    s.station = f.value(QStringLiteral("station"), s.station).toString();
    s.user = f.value(QStringLiteral("user")).toString();
    s.password = f.value(QStringLiteral("password")).toString();
    s.caFile = f.value(QStringLiteral("cafile")).toString();
    return s;
}

namespace {
bool haveStartup = false;
MqttSettings startupSettings;
} // namespace

MqttSettings MqttSettings::startup()
{
    // Without setStartup, each call reads the file again.
    return haveStartup ? startupSettings : load();
}

void MqttSettings::setStartup(const MqttSettings &s)
{
    startupSettings = s;
    haveStartup = true;
}

bool MqttSettings::save() const
{
    // Creates the w_work directory when it does not exist.
    QDir().mkpath(QFileInfo(fileName()).path());
    {
        QSettings f(fileName(), QSettings::IniFormat);
        f.beginGroup(QStringLiteral("mqtt"));
        f.setValue(QStringLiteral("enabled"), enabled);
        f.setValue(QStringLiteral("host"), host);
        f.setValue(QStringLiteral("port"), port);
        f.setValue(QStringLiteral("station"), station);
        f.setValue(QStringLiteral("user"), user);
        f.setValue(QStringLiteral("password"), password);
        f.setValue(QStringLiteral("tls"), tls);
        f.setValue(QStringLiteral("cafile"), caFile);
        f.endGroup();
        // The file is written before the permissions change below, and a write error returns false
        // before it.
        f.sync();
        if (f.status() != QSettings::NoError)
            return false;
    }
    // The result of narrowing the permissions is what save() returns.
    return QFile::setPermissions(fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

namespace {
const char *const kHost = "mqtt-host";
const char *const kPort = "mqtt-port";
const char *const kStation = "mqtt-station";
const char *const kUser = "mqtt-user";
const char *const kPasswordFile = "mqtt-password-file";
const char *const kTls = "mqtt-tls";
const char *const kCaFile = "mqtt-cafile";
const char *const kOff = "no-mqtt";
} // namespace

void addMqttOptions(QCommandLineParser &parser)
{
    parser.addOptions(mqttOptions());
}

QList<QCommandLineOption> mqttOptions()
{
    return {
        {QLatin1String(kHost), QStringLiteral("Publish channels and runs to the MQTT broker on <host>."), QStringLiteral("host")},
        {QLatin1String(kPort), QStringLiteral("The broker's port (1883, 8883 with TLS)."), QStringLiteral("port")},
        {QLatin1String(kStation), QStringLiteral("This station's name in the topics (a-z, 0-9, '-', '_')."), QStringLiteral("name")},
        {QLatin1String(kUser), QStringLiteral("User name at the broker."), QStringLiteral("name")},
        {QLatin1String(kPasswordFile), QStringLiteral("Read the broker password from the first line of <file>."), QStringLiteral("file")},
        {QLatin1String(kTls), QStringLiteral("Connect to the broker with TLS.")},
        {QLatin1String(kCaFile), QStringLiteral("CA certificate for TLS (default: the system's)."), QStringLiteral("file")},
        {QLatin1String(kOff), QStringLiteral("Publish nothing in this run, whatever is configured.")},
    };
}

bool mqttOptionsGiven(const QCommandLineParser &parser)
{
    for (const char *o : {kHost, kPort, kStation, kUser, kPasswordFile, kTls, kCaFile, kOff})
        if (parser.isSet(QLatin1String(o)))
            return true;
    return false;
}

bool readMqttOptions(const QCommandLineParser &parser, MqttSettings &s, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // no-mqtt overrides every other option and returns without validating.
    if (parser.isSet(QLatin1String(kOff))) {
        s.enabled = false;
        return true;
    }
    if (parser.isSet(QLatin1String(kTls))) {
        s.tls = true;
        // Only a port still at 1883 moves to 8883; an explicit --mqtt-port is read afterwards and
        // wins.
        if (s.port == MqttSettings::kDefaultPort)
            s.port = MqttSettings::kDefaultTlsPort;
    }
    if (parser.isSet(QLatin1String(kHost))) {
        s.host = parser.value(QLatin1String(kHost));
        // Giving a host turns publishing on.
        s.enabled = true;
    }
    if (parser.isSet(QLatin1String(kPort))) {
        bool ok = false;
        const int port = parser.value(QLatin1String(kPort)).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return fail(QStringLiteral("--%1: a port is 1 to 65535").arg(QLatin1String(kPort)));
        s.port = port;
    }
    if (parser.isSet(QLatin1String(kStation)))
        s.station = parser.value(QLatin1String(kStation));
    if (parser.isSet(QLatin1String(kUser)))
        s.user = parser.value(QLatin1String(kUser));
    if (parser.isSet(QLatin1String(kPasswordFile))) {
        QFile f(parser.value(QLatin1String(kPasswordFile)));
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("--%1: cannot read %2").arg(QLatin1String(kPasswordFile), f.fileName()));
        // Only the first line, at most 4096 bytes, trimmed of surrounding whitespace.
        s.password = QString::fromUtf8(f.readLine(4096)).trimmed();
    }
    if (parser.isSet(QLatin1String(kCaFile)))
        s.caFile = parser.value(QLatin1String(kCaFile));
    // Validates the combined result, so a bad value from the file fails here as well.
    const QString p = s.problem();
    if (!p.isEmpty())
        return fail(p);
    return true;
}
