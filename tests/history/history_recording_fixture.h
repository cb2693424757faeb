#pragma once

#include "history/history_recorder.h"
#include "tests/program_support/program_fixture.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The program with its history in a private file, recording as at start-up.
class HistoryRecordingTest : public ::testing::Test, public ProgramFixture
{
  protected:
    HistoryRecordingTest();
    ~HistoryRecordingTest() override;

    QString history_path() const { return m_directory.filePath(QStringLiteral("history.sqlite")); }

    // Every record of 30 January as text: the column values of select_records, joined by "|".
    QStringList records() const;
    // Every record, oldest first: visitor, outcome, sent, count, time and last seen, joined by "|".
    QStringList stored_rows() const;
    // What stored_rows() holds after run_three_cycles().
    static QStringList rows_of_three_cycles();

    // Runs one pooled cycle over nine visitors with the second coupon selected and checks what
    // it showed and sent, whatever became of the history.
    void run_cycle_and_check_its_results();
    // The cycle above at 9:05, then two more a minute apart, in which the marketplace remembers
    // its grants: the four visitors sent a coupon show 已发券 and nothing more is sent.
    void run_three_cycles();
    // Runs the three cycles while `refuse` has the history file refuse writes, then lets it take
    // them with `allow`: the rows wait and are all written, and the seller is told once each way.
    void check_rows_wait_for_the_file(const std::function<void()>& refuse,
                                      const std::function<void()>& allow, const QString& refusal);

    QTemporaryDir m_directory;
    std::unique_ptr<HistoryRecorder> m_recorder;
};
