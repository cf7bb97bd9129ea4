#ifndef VOLTARYX_PREFERENCES_H
#define VOLTARYX_PREFERENCES_H

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;
class QTranslator;

// What the program remembers between runs (window sizes, last port,
// language), kept with QSettings in the platform's usual place. A missing,
// unreadable or damaged file gives the defaults and never stops the start.
class Preferences
{
public:
    Preferences();
    ~Preferences();

    // "system" follows the system locale; "zh" shows the written texts;
    // "en" the English translation.
    static QStringList languages();
    QString language() const;
    void setLanguage(const QString &language);

    QString lastPort() const;
    void setLastPort(const QString &name);

    QByteArray windowGeometry(const QString &window) const;
    void setWindowGeometry(const QString &window, const QByteArray &geometry);

    // Where the file lives; a damaged one is moved aside to this + ".damaged".
    static QString fileName();
    // Whether the last open found the file damaged and set it aside.
    bool wasDamaged() const { return damaged; }

    // The translation a language setting selects for a system locale:
    // "en", or empty for the written texts.
    static QString translationFor(const QString &language, const QLocale &system);
    // Installs the translation of `language` (or of the remembered one when
    // empty) into the application; returns the one installed, empty for the
    // written texts.
    static QString installTranslation(const QString &language = QString());
    // Folders searched for the .qm files.
    static QStringList translationDirs();

private:
    std::unique_ptr<QSettings> settings;
    bool damaged = false;
};

#endif
