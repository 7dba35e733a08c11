#include "alarm/AlarmCommand.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

namespace plova {

namespace {

QString number(const std::optional<double> &value) { return value ? QString::number(*value) : QString(); }

QProcessEnvironment environmentFor(const AlarmEvent &event)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PLOVA_EVENT"), alarmKindText(event.kind));
    env.insert(QStringLiteral("PLOVA_UID"), event.uid);
    env.insert(QStringLiteral("PLOVA_NAME"), event.name);
    env.insert(QStringLiteral("PLOVA_VALUE"), number(event.value));
    env.insert(QStringLiteral("PLOVA_LIMIT"), number(event.limit));
    env.insert(QStringLiteral("PLOVA_TIME"), isoTimeWithOffset(event.time));
    return env;
}

} // namespace

AlarmCommand::AlarmCommand(FailureReport failed, int timeLimitMs, QObject *parent)
    : QObject(parent),
      m_failed(std::move(failed)),
      m_timeLimitMs(timeLimitMs)
{
}

AlarmCommand::~AlarmCommand()
{
    // A run still going is not left behind the program.
    for (QProcess *process : findChildren<QProcess *>()) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
    }
}

int AlarmCommand::running() const { return int(findChildren<QProcess *>().size()); }

void AlarmCommand::run(const QString &command, const AlarmEvent &event)
{
    QStringList arguments = QProcess::splitCommand(command);
    if (arguments.isEmpty() || arguments.front().isEmpty())
        return;
    const QString program = arguments.takeFirst();

    auto *process = new QProcess(this);
    auto *deadline = new QTimer(process);
    auto killed = std::make_shared<bool>(false);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(environmentFor(event));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    deadline->setSingleShot(true);
    deadline->setInterval(m_timeLimitMs);
    connect(deadline, &QTimer::timeout, process, [process, killed] {
        *killed = true;
        process->kill();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, event, program](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        fail(event, QStringLiteral("%1 could not be started").arg(program));
        process->deleteLater();
    });
    connect(
        process, &QProcess::finished, this,
        [this, process, event, program, killed, limitMs = m_timeLimitMs](int exitCode, QProcess::ExitStatus status) {
            if (*killed)
                fail(event, QStringLiteral("%1 killed after %2 s").arg(program).arg(limitMs / 1000.0));
            else if (status == QProcess::CrashExit)
                fail(event, QStringLiteral("%1 crashed").arg(program));
            else if (exitCode != 0)
                fail(event, QStringLiteral("%1 exited with %2").arg(program).arg(exitCode));
            process->deleteLater();
        });
    process->start();
    deadline->start();
}

void AlarmCommand::fail(const AlarmEvent &event, const QString &why)
{
    AlarmEvent failure = event;
    failure.kind = AlarmKind::CommandFailed;
    failure.time = QDateTime::currentDateTime();
    failure.detail = alarmKindText(event.kind) + QStringLiteral(": ") + why;
    if (m_failed)
        m_failed(std::move(failure));
}

} // namespace plova
