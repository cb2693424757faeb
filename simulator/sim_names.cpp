#include "simulator/sim_names.h"

const SimNames<SimFault>& sim_fault_names()
{
    // Built once, on the first call, even when several threads make it together; the returned
    // reference stays valid until the program ends.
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

const SimNames<SimSessionEvent>& sim_session_event_names()
{
    // "normal" only brings refused tokens back; sessions that were ended stay ended.
    static const SimNames<SimSessionEvent> names = {
        {"end-session", SimSessionEvent::end},
        {"refuse-session", SimSessionEvent::refuse},
        {"renew-session", SimSessionEvent::renew},
        {"normal", SimSessionEvent::accept},
    };
    return names;
}

const SimNames<bool SimReplyForm::*>& sim_reply_form_names()
{
    static const SimNames<bool SimReplyForm::*> names = {
        {"total-first", &SimReplyForm::total_first},
        {"extra-structures", &SimReplyForm::extra_structures},
        {"quoted-numbers", &SimReplyForm::quoted_numbers},
        {"missing-keys", &SimReplyForm::missing_keys},
        {"nested-items", &SimReplyForm::nested_items},
        {"alphabetical-keys", &SimReplyForm::alphabetical_keys},
        {"pretty-printed", &SimReplyForm::pretty_printed},
        {"status-lists", &SimReplyForm::status_lists},
        {"escaped", &SimReplyForm::escaped},
    };
    return names;
}
