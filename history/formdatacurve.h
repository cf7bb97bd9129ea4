#ifndef VOLTARYX_FORMDATACURVE_H
#define VOLTARYX_FORMDATACURVE_H

#include "historyloader.h"
#include "sqlitedatahandler.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class MyChartView;
class QCheckBox;
class QProgressBar;
class QTimer;

namespace Ui {
class FormDataCurve;
}

// One procedure source of the curve window: a run's database and its
// procedure tables, at most one per channel.
struct CurveProcedureEntry
{
    quint16 channel = 0;
    QString databaseName;
    QStringList tableNames;
};

// Voltage, current and capacity against run time for up to 99 channels:
// live from the recorder, or from history files procedure by procedure.
// A dialog window with its form; the chart view sits in the form's `widget`.
class FormDataCurve : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLiveMs = 50;
    static constexpr int kVisibilityMs = 200;
    static constexpr int kLiveTableMs = 1000;
    static constexpr int kLoaderMs = 300;
    static constexpr int kNavigationMs = 30000;
    // Rows one channel may draw per live tick: a window opened late catches
    // up in seconds instead of one row per tick.
    static constexpr int kLiveRowsPerTick = 200;
    static constexpr int kLiveBudgetMs = 25;

    FormDataCurve(QWidget *parent, quint16 maxChannel);
    ~FormDataCurve() override;

    MyChartView *chartView() const { return chart; }
    QCheckBox *channelBox(int ch) const { return (ch >= 1 && ch <= 99) ? checkBoxes[ch] : nullptr; }
    QProgressBar *progressBar() const { return bar; }
    bool isHistoryMode() const { return historyMode; }
    bool isPlotting() const { return plotting; }
    int processNum() const { return currentProcessNum; }
    const QList<CurveProcedureEntry> &procedureList() const { return procList; }
    quint32 liveCounter(int ch) const { return (ch >= 0 && ch < 100) ? liveCounters[ch] : 0; }
    bool isChannelLocked(int ch) const { return (ch >= 0 && ch < 100) && channelLocked[ch]; }
    bool hasNoNewData(int ch) const { return (ch >= 0 && ch < 100) && noNewData[ch]; }
    QTimer *liveTickTimer() const { return liveTimer; }
    QTimer *navigationTimer() const { return navTimer; }
    QTimer *loaderTimer() const { return loadTimer; }

    // The operation note for a procedure table.
    static QString operationNote(const QString &tableName);

signals:
    void windowClose();
    void loadData(uint num, uint maxCount);

public slots:
    void sysTimeHandler();
    void refreshHideSeriesTimeHandler();
    void checkPlotEndInfo();
    void getSqlDataAndPlotHandler();
    void enableQueryButtonHandler();
    void showProgressBar(qulonglong num, qulonglong maxCount);

private slots:
    void on_pushButton_close_clicked();
    void on_pushButton_openHistory_clicked();
    void on_pushButton_delete_clicked();
    void on_pushButton_clearHistoryFile_clicked();
    void on_radioButton_single_clicked();
    void on_radioButton_all_clicked();
    void on_pushButton_clearNote_clicked();
    void on_pushButton_show_clicked();
    void on_pushButton_hide_clicked();
    void on_pushButton_previous_clicked();
    void on_pushButton_next_clicked();

    void handleRowsLoaded(quint64 load, quint16 channel, QVector<SaveData> rows, quint64 passed);
    void handleChannelLoaded(quint64 load, quint16 channel);
    void handleLoadFinished(quint64 load);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void drawLiveRows(quint16 ch, const QVector<SaveData> &rows);
    void loadCurrentProcedure();
    void buildLiveProcedureList();
    void setQueryButton();
    void appendNote(const QString &note);
    int maxTableCount() const;
    void setLoadControlsEnabled(bool on);
    bool anyChannelRecording() const;
    bool channelInRange(int ch) const { return ch >= 1 && ch <= maxChannel; }

    Ui::FormDataCurve *ui;
    quint16 maxChannel;
    MyChartView *chart = nullptr;
    QCheckBox *checkBoxes[100] = {};
    QProgressBar *bar = nullptr;

    SaveData liveRows[100];
    quint32 liveCounters[100] = {};
    int liveStart = 0; // where the next live tick starts reading
    bool noNewData[100] = {};
    bool channelLocked[100] = {};
    SqlChannelInfo liveNames[100];

    QList<CurveProcedureEntry> procList;
    int currentProcessNum = 0;
    bool followNewest = true;
    bool historyMode = false;
    bool plotting = false;
    quint64 lastIds[100] = {};
    QString loadTables[100];
    HistoryLoader *loader = nullptr;
    QVector<HistoryLoadSource> loadSources;
    quint64 loadNumber = 0;
    bool loadStarted = false;
    quint64 rowsTotal = 0;
    quint64 rowsRead = 0;

    QTimer *liveTimer = nullptr;
    QTimer *hideTimer = nullptr;
    QTimer *tableTimer = nullptr;
    QTimer *loadTimer = nullptr;
    QTimer *navTimer = nullptr;
};

#endif
