/*
 * Lowers the process's file size limit to 1024 bytes and later puts back the saved limit and
 * signal handler.
 */
#include "tests/history/full_disk.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

constexpr rlim_t kRoomLeft = 1024;

} // namespace

FullDisk::FullDisk()
{
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &m_limit_before), 0);
    m_signal_before = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = m_limit_before;
    // Only the soft limit is lowered, because an ordinary process could not raise the hard one
    // again.
    full.rlim_cur = kRoomLeft;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
}

FullDisk::~FullDisk()
{
    free();
}

void FullDisk::free()
{
    // The destructor also comes here after an explicit free() and must then change nothing.
    if (!m_full)
        return;
    m_full = false;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &m_limit_before), 0);
    std::signal(SIGXFSZ, m_signal_before);
}
