#pragma once
// Every time-out of the FTP engine, process-wide, so that tests can shorten
// them. Values are milliseconds; kInfiniteWait (Wait.h) means no limit.

struct CFTPTimeouts
{
    unsigned sendMs = 30000;    // a peer that takes nothing of what is sent
    unsigned receiveMs = 60000; // one whole reply (the greeting included), however it trickles in
    unsigned connectMs = 30000; // control and data connections
    unsigned stopMs = 60000;    // a worker thread's patience before it is cancelled
};

CFTPTimeouts GetFTPTimeouts();
void SetFTPTimeouts(const CFTPTimeouts& timeouts);
