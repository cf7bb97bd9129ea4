/*
 * Keeps the settings that last between runs in a per-user INI file, and chooses and installs the
 * interface translation. A Preferences object opens the file when it is built. If the file cannot
 * be parsed, it is moved aside and a new empty one is opened, so the getters return their
 * defaults. The static helpers need no object. fileName() opens a short-lived settings object only
 * to get its path. installTranslation() reads the remembered language through a temporary
 * Preferences when none is given, maps it with translationFor(), and loads the first matching .qm
 * file found in translationDirs().
 */
#include "preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "applog.h"

#include <QLoggingCategory>
#include <QSettings>
#include <QTranslator>

// The default level is info: warnings, errors and info lines print, and debug lines print only
// once a rule, such as those from CommandLine::loggingRules(), turns them on.
Q_LOGGING_CATEGORY(lcApp, "voltaryx.app", QtInfoMsg)

namespace {
const char kLanguage[] = "language";
const char kLastPort[] = "serial/lastPort";

QSettings *openSettings()
{
    // Organisation and application use the same name; Qt builds the file path from the scope, the
    // format and these two names.
    return new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("voltaryx"), QStringLiteral("voltaryx"));
}
} // namespace

Preferences::Preferences()
    : settings(openSettings())
{
    if (settings->status() == QSettings::FormatError) {
        const QString path = settings->fileName();
        // The settings object is released before the file is renamed or removed, so it cannot
        // write the damaged contents back afterwards.
        settings.reset();
        // A copy left over from an earlier failure is deleted first, because QFile::rename does
        // not overwrite an existing target.
        QFile::remove(path + QStringLiteral(".damaged"));
        if (!QFile::rename(path, path + QStringLiteral(".damaged")))
            QFile::remove(path);
        qCWarning(lcApp) << "settings file damaged, set aside; using defaults:" << path;
        damaged = true;
        settings.reset(openSettings());
    }
}

Preferences::~Preferences() = default;

QString Preferences::fileName()
{
    // A temporary object, destroyed at once, used only to ask Qt for the path.
    return std::unique_ptr<QSettings>(openSettings())->fileName();
}

QStringList Preferences::languages()
{
    return {QStringLiteral("system"), QStringLiteral("zh"), QStringLiteral("en")};
}

QString Preferences::language() const
{
    const QString v = settings->value(QLatin1String(kLanguage)).toString();
    // A missing or unknown stored value reads as "system".
    return languages().contains(v) ? v : QStringLiteral("system");
}

void Preferences::setLanguage(const QString &language)
{
    // Unknown names are dropped without notice, so this setter writes only one of languages().
    if (languages().contains(language))
        settings->setValue(QLatin1String(kLanguage), language);
}

QString Preferences::lastPort() const
{
    return settings->value(QLatin1String(kLastPort)).toString();
}

void Preferences::setLastPort(const QString &name)
{
    settings->setValue(QLatin1String(kLastPort), name);
}

QByteArray Preferences::windowGeometry(const QString &window) const
{
    // Each window has one key under "geometry/"; a window never saved gets an empty array.
    return settings->value(QStringLiteral("geometry/") + window).toByteArray();
}

void Preferences::setWindowGeometry(const QString &window, const QByteArray &geometry)
{
    settings->setValue(QStringLiteral("geometry/") + window, geometry);
}

QString Preferences::translationFor(const QString &language, const QLocale &system)
{
    if (language == QLatin1String("en"))
        return QStringLiteral("en");
    // "zh" needs no translator, so the written texts are shown.
    if (language == QLatin1String("zh"))
        return QString();
    // The written texts are partly Chinese: a Chinese system keeps them, and
    // so does one with no language preference (the C locale).
    if (system.language() == QLocale::Chinese || system.language() == QLocale::C)
        return QString();
    // Any other locale gets English, for example a German locale under "system". So does any
    // stored value other than the three names.
    return QStringLiteral("en");
}

QStringList Preferences::translationDirs()
{
    const QString app = QCoreApplication::applicationDirPath();
    // The folders are searched in this order, and installTranslation() stops at the first one that
    // holds the file, so the folder next to the executable comes before the build-time ones.
    QStringList dirs{app + QStringLiteral("/translations"), app + QStringLiteral("/../../share/voltaryx/translations")};
#ifdef VOLTARYX_TRANSLATIONS_DIR
    dirs << QStringLiteral(VOLTARYX_TRANSLATIONS_DIR);
#endif
#ifdef VOLTARYX_BUILD_TRANSLATIONS_DIR
    dirs << QStringLiteral(VOLTARYX_BUILD_TRANSLATIONS_DIR);
#endif
    return dirs;
}

QString Preferences::installTranslation(const QString &language)
{
    // The temporary Preferences opens the settings file, which may set a damaged file aside as the
    // constructor does.
    const QString chosen = language.isEmpty() ? Preferences().language() : language;
    const QString tr = translationFor(chosen, QLocale::system());
    // Empty means the written texts, so no translator is created or installed.
    if (tr.isEmpty())
        return QString();
    // One translator for the life of the application.
    static QTranslator *translator = nullptr;
    // Created once and owned by the application, so later calls reload the same translator instead
    // of adding another. The application object must already exist.
    if (!translator)
        translator = new QTranslator(QCoreApplication::instance());
    for (const QString &dir : translationDirs()) {
        // Tries "voltaryx_" plus the translation name in each folder, with Qt's usual suffixes.
        if (translator->load(QStringLiteral("voltaryx_") + tr, dir)) {
            QCoreApplication::installTranslator(translator);
            return tr;
        }
    }
    qCWarning(lcApp) << "translation not found:" << tr << translationDirs();
    return QString();
}
