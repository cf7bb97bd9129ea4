#ifndef VOLTARYX_MQTTSETTINGS_H
#define VOLTARYX_MQTTSETTINGS_H

#include <QString>

#include <QCommandLineOption>
#include <QList>

class QCommandLineParser;

// Where and as whom the station publishes. Publishing is off unless a
// broker host is configured and `enabled` is set.
struct MqttSettings
{
    static constexpr int kDefaultPort = 1883;
    static constexpr int kDefaultTlsPort = 8883;

    bool enabled = false;
    QString host;
    int port = kDefaultPort;
    QString station;
    QString user;
    QString password;
    bool tls = false;
    QString caFile; // empty: the system's certificates

    bool operator==(const MqttSettings &o) const;
    bool operator!=(const MqttSettings &o) const { return !(*this == o); }

    // Empty when the settings can be used, else what is wrong, for the operator.
    QString problem() const;

    // A topic level made from the host name: lower case, letters, digits, '-'.
    static QString defaultStation();
    static bool isValidStation(const QString &name);

    // "./w_work/zqmqtt.ini" below the working directory; readable by the
    // owner only, since it may hold the broker password.
    static QString fileName();
    static MqttSettings load();
    // What the program starts with: the command line's settings when main
    // set them, else the file's.
    static MqttSettings startup();
    static void setStartup(const MqttSettings &s);
    bool save() const;
};

// Command-line options of the publisher, for the program's parser.
void addMqttOptions(QCommandLineParser &parser);
QList<QCommandLineOption> mqttOptions();
// Applies the options given on top of `settings`. False with the reason
// when an option's value is unusable.
bool readMqttOptions(const QCommandLineParser &parser, MqttSettings &settings, QString *error);
// True when any MQTT option was given.
bool mqttOptionsGiven(const QCommandLineParser &parser);

#endif
