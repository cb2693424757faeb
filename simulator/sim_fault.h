#pragma once

// Ways the traffic-tool service can misbehave; each applies to every call under /rest/.
enum class SimFault
{
    none,
    stalled_response, // headers, then silence
    truncated_body,   // the connection closes half-way through the promised body
    empty_body,
    error_page,     // status 500 with an HTML page
    nul_byte,       // a zero byte in the middle of the reply
    huge_body,      // 10 MB that hold nothing the client looks for
    trickling_body, // the whole body, one byte per trickle interval
};
