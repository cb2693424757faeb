#pragma once

#include <sys/resource.h>

// Makes this process's files refuse to grow as on a full disk, for as long as the object lives or
// until free(): no file is written beyond its first kilobyte (the file size limit, with the signal
// that comes with it ignored, so that a write fails with an error instead), while the bytes a small
// file already has can be written over, as on a real disk whose blocks are all taken.
class FullDisk final
{
  public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Gives the room back.
    void free();

  private:
    rlimit m_limit_before{};
    void (*m_signal_before)(int) = nullptr;
    bool m_full = true;
};
