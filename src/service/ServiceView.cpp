#include "service/ServiceView.h"

#include "monitor/MonitorLoop.h"
#include "service/ServiceTagAlarms.h"

namespace plova {

ServiceView::ServiceView(QList<TagEntry> tags, EventSink events)
    : m_tags(std::move(tags)),
      m_events(std::move(events))
{
}

QList<SelectedRow> ServiceView::selectedRows() const
{
    QList<SelectedRow> rows;
    for (const TagEntry &tag : m_tags)
        rows.append(SelectedRow{tag.name, tag.uid});
    return rows;
}

void ServiceView::showMessage(const QString &text) { m_events(QStringLiteral("message: ") + text); }

void ServiceView::showDataLogState(const QString &text)
{
    // The count of waiting readings changes with every reading while the log
    // is busy: the journal gets the start and the end of such a spell, and
    // every change in what was lost.
    const bool began = m_dataLogState.isEmpty() && !text.isEmpty();
    const bool ended = !m_dataLogState.isEmpty() && text.isEmpty();
    const bool lost = text.contains(QLatin1String("not logged")) && text != m_dataLogState;
    m_dataLogState = text;
    if (began || lost)
        m_events(QStringLiteral("data log: ") + text);
    else if (ended)
        m_events(QStringLiteral("data log: every waiting reading written"));
}

void ServiceView::showRunning(bool running)
{
    if (!running)
        return;
    m_hasRun = true;
    if (m_onRunning)
        m_onRunning();
}

void ServiceView::readerAnswering(bool answering, const QDateTime & /*lastAnswer*/)
{
    m_events(answering ? QStringLiteral("reader connected")
                       : QStringLiteral("reader lost: no answer for %1 s").arg(MonitorLoop::kSilenceBeforeLost / 1000));
}

void ServiceView::markTagSilent(const QString &uid, bool silent)
{
    // The loop's end unmarks the tags still silent; they were not heard.
    if (!silent && m_stopping)
        return;
    for (const TagEntry &tag : m_tags)
        if (tag.uid == uid)
            m_events((silent ? QStringLiteral("no reading: %1 %2") : QStringLiteral("reading again: %1 %2"))
                         .arg(tag.name, uid));
}

void ServiceView::showStatusNote(const QString &text)
{
    if (!text.isEmpty())
        m_events(QStringLiteral("note: ") + text);
    else if (!m_note.isEmpty())
        m_events(QStringLiteral("note over: ") + m_note);
    m_note = text;
}

std::unique_ptr<TagChartView> ServiceView::createTagChartWindow(const QString &name, const QString &uid)
{
    return std::make_unique<ServiceTagAlarms>(name, uid, m_events);
}

} // namespace plova
