#include "simulator/sim_names.h"

const SimNames<SimFault>& sim_fault_names()
{
    static const SimNames<SimFault> names = {
        {"none", SimFault::none},
        {"stalled-response", SimFault::stalled_response},
        {"truncated-body", SimFault::truncated_body},
        {"empty-body", SimFault::empty_body},
        {"error-page", SimFault::error_page},
        {"nul-byte", SimFault::nul_byte},
        {"huge-body", SimFault::huge_body},
        {"trickling-body", SimFault::trickling_body},
    };
    return names;
}
