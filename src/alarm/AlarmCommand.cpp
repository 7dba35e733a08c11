/*
 * Runs an external command for each alarm event as a child process that gets a trimmed environment
 * carrying the event, discarded standard streams and a process group of its own, so that a time
 * limit can kill it along with anything it started. The count of running commands is the number of
 * QProcess children, so each run that ends or fails to start is detached from this object before
 * ended() starts the next queued run. Runs beyond kMaxRunning wait in a queue; once kMaxWaiting
 * runs are waiting, a new one is dropped and reported. Every failure goes to the FailureReport as
 * a CommandFailed copy of its event.
 */
#include "alarm/AlarmCommand.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace plova {

namespace {

// An absent value gives an empty string, so the command still finds the variable set, but empty.
QString number(const std::optional<double> &value) { return value ? QString::number(*value) : QString(); }

// Only what a program needs to run as this user, so that nothing the
// program was given for itself (a database password) reaches the command.
QProcessEnvironment environmentFor(const AlarmEvent &event)
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment env;
    for (const char *kept : {"PATH", "HOME", "LANG", "USER", "LOGNAME"})
        if (system.contains(QLatin1String(kept)))
            env.insert(QLatin1String(kept), system.value(QLatin1String(kept)));
    // The event itself reaches the command only through these PLOVA_* variables, not through its
    // arguments.
    env.insert(QStringLiteral("PLOVA_EVENT"), alarmKindText(event.kind));
    env.insert(QStringLiteral("PLOVA_UID"), event.uid);
    env.insert(QStringLiteral("PLOVA_NAME"), event.name);
    env.insert(QStringLiteral("PLOVA_VALUE"), number(event.value));
    env.insert(QStringLiteral("PLOVA_LIMIT"), number(event.limit));
    env.insert(QStringLiteral("PLOVA_TIME"), isoTimeWithOffset(event.time));
    return env;
}

// The run and whatever it started, as one process group.
void killGroup(QProcess &process)
{
    // processId() is 0 when nothing is running. The negative pid signals the whole group that
    // setpgid(0, 0) created in start(), whose id is the child's pid, and kill() then also covers
    // the direct child.
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
}

} // namespace

// timeLimitMs becomes each run's single-shot deadline in start().
AlarmCommand::AlarmCommand(FailureReport failed, int timeLimitMs, QObject *parent)
    : QObject(parent),
      m_failed(std::move(failed)),
      m_timeLimitMs(timeLimitMs)
{
}

// The queue is emptied first so that nothing new starts. Each process is disconnected so that its
// finished handler cannot report or call ended() while this object is being torn down, and each
// gets up to 1 s to be reaped.
AlarmCommand::~AlarmCommand()
{
    // A run still going is not left behind the program, nor are its children.
    m_waiting.clear();
    for (QProcess *process : findChildren<QProcess *>()) {
        process->disconnect(this);
        killGroup(*process);
        process->waitForFinished(1000);
    }
}

// Detached runs (setParent(nullptr)) stop counting at once, even before deleteLater removes them.
int AlarmCommand::running() const { return int(findChildren<QProcess *>().size()); }

void AlarmCommand::run(const QString &command, const AlarmEvent &event)
{
    // splitCommand honours quoting. An empty command or an empty program is ignored silently,
    // without any failure report.
    QStringList arguments = QProcess::splitCommand(command);
    if (arguments.isEmpty() || arguments.front().isEmpty())
        return;
    const QString program = arguments.takeFirst();
    Run next{program, arguments, event};
    if (running() < kMaxRunning) {
        start(next);
        return;
    }
    // Only overflow of the queue is reported here; a run that does get queued is reported later
    // only if it fails.
    if (m_waiting.size() >= kMaxWaiting) {
        fail(event, QStringLiteral("%1 not run: %2 commands were waiting").arg(program).arg(kMaxWaiting));
        return;
    }
    m_waiting.enqueue(std::move(next));
}

void AlarmCommand::start(const Run &run)
{
    // The process is owned by this object until it ends, the deadline timer by the process, so the
    // timer goes with it. The shared flag lets the finished handler know that the timer, rather
    // than the command, ended the run.
    auto *process = new QProcess(this);
    auto *deadline = new QTimer(process);
    auto killed = std::make_shared<bool>(false);
    process->setProgram(run.program);
    process->setArguments(run.arguments);
    process->setProcessEnvironment(environmentFor(run.event));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // A group of its own, so that the time limit ends the children too.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });

    deadline->setSingleShot(true);
    deadline->setInterval(m_timeLimitMs);
    connect(deadline, &QTimer::timeout, process, [process, killed] {
        *killed = true;
        killGroup(*process);
    });
    const AlarmEvent event = run.event;
    const QString program = run.program;
    // A program that fails to start emits no finished signal, so this handler detaches the process
    // and calls ended() itself; for any other error finished follows and does the cleanup.
    connect(process, &QProcess::errorOccurred, this, [this, process, event, program](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        fail(event, QStringLiteral("%1 could not be started").arg(program));
        process->setParent(nullptr);
        process->deleteLater();
        ended();
    });
    connect(
        process, &QProcess::finished, this,
        [this, process, event, program, killed, limitMs = m_timeLimitMs](int exitCode, QProcess::ExitStatus status) {
            // killed is checked first because a SIGKILL shows up as CrashExit; a 5000 ms limit,
            // for example, reports "killed after 5 s" instead of "crashed". A zero exit code with
            // no kill reports nothing.
            if (*killed)
                fail(event, QStringLiteral("%1 killed after %2 s").arg(program).arg(limitMs / 1000.0));
            else if (status == QProcess::CrashExit)
                fail(event, QStringLiteral("%1 crashed").arg(program));
            else if (exitCode != 0)
                fail(event, QStringLiteral("%1 exited with %2").arg(program).arg(exitCode));
            process->setParent(nullptr);
            process->deleteLater();
            ended();
        });
    process->start();
    // The time limit counts from the moment start() is called.
    deadline->start();
}

// A run has ended (it no longer counts as running): the next one waiting starts.
void AlarmCommand::ended()
{
    // Several slots may be free, for example after the destructor's peers or a burst of failures
    // to start, so as many waiting runs start as the limit allows, in the order they were queued.
    while (!m_waiting.isEmpty() && running() < kMaxRunning)
        start(m_waiting.dequeue());
}

void AlarmCommand::fail(const AlarmEvent &event, const QString &why)
{
    // The copy keeps the event's tag, values and limit; only its kind, time and detail change, and
    // the detail reads, for example, "<kind>: prog exited with 2". Without a callback the failure
    // is dropped.
    AlarmEvent failure = event;
    failure.kind = AlarmKind::CommandFailed;
    failure.time = QDateTime::currentDateTime();
    failure.detail = alarmKindText(event.kind) + QStringLiteral(": ") + why;
    if (m_failed)
        m_failed(std::move(failure));
}

} // namespace plova
