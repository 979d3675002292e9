// The job reader on any bytes: it reads a job or names a place inside the
// text, never crashes, and reads the same text the same way twice. Steps that
// read are built into parse trees (with data sets refused) and released; the
// EVENT and DATEKEY steps call the engine's grammar action while they are built.
// The EVENTDS and INTERVALDS values of OPTIONS statements are checked as a
// run checks them, and the whole text is checked as either value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "kalends/host.h"
#include "kalends/jobs/event_procedures.h"
#include "kalends/jobs/job.h"
#include "kalends/jobs/libraries.h"
#include "kalends/shell.h"
#include "kalends_test/test_procedure.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "job_reader_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const kalends::jobs::Registry registry = [] {
        kalends::jobs::Registry r;
        r.add(kalends::jobs::Procedure{&kalends::test::kTestProcedure, nullptr, nullptr});
        // The EVENT and DATEKEY statements, built with the engine's grammar action.
        r.add(kalends::jobs::Procedure{&kalends::jobs::event_procedure_spec(), nullptr,
                                       kalends::jobs::event_grammar_action()});
        r.add(kalends::jobs::Procedure{&kalends::jobs::datekey_procedure_spec(), nullptr,
                                       kalends::jobs::event_grammar_action()});
        return r;
    }();
    // A stand-in keeps a record of every pool it made: a fresh one now and then.
    static std::unique_ptr<kalends::host::StandIn> current;
    static int uses = 0;
    if (uses++ % 512 == 0) {
        current.reset();
        current = std::make_unique<kalends::host::StandIn>();
    }
    kalends::host::StandIn& host = *current;
    v_global_gcb_anchor = host.control_block();
    v_global_pidb_anchor = host.pidb_anchor();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    {
        kalends::jobs::DirectoryLibraries services;
        const std::string value(text);
        const std::string wrapped = kalends::jobs::eventds_value(value);
        if (!wrapped.empty() && wrapped.front() != '(') fail("an EVENTDS value without its parentheses");
        kalends::jobs::data_set_option_problems(value, value, services);
    }
    kalends::jobs::Job job;
    const auto error = kalends::jobs::read_job(text, "fuzz", registry, &job);
    kalends::jobs::Job again;
    const auto second = kalends::jobs::read_job(text, "fuzz", registry, &again);
    if (error.has_value() != second.has_value() || job.entries.size() != again.entries.size())
        fail("the same text reads two ways");
    if (error) {
        if (!job.entries.empty()) fail("a job that does not read left entries");
        if (error->text() != second->text()) fail("the same text gives two errors");
        int32_t lines = 1;
        for (char c : text) lines += c == '\n' ? 1 : 0;
        if (error->at.line < 1 || error->at.line > lines || error->at.column < 1 ||
            static_cast<std::size_t>(error->at.column) > size + 1)
            fail("an error points outside the text");
    } else {
        kalends::jobs::DirectoryLibraries services;
        for (const auto& entry : job.entries) {
            if (const auto* o = std::get_if<kalends::jobs::Options>(&entry.what)) {
                kalends::jobs::data_set_option_problems(o->eventds, o->intervalds, services);
                continue;
            }
            if (!std::holds_alternative<kalends::jobs::Step>(entry.what)) continue;
            kalends::jobs::BuildError built;
            auto tree = kalends::jobs::StepTree::build(entry, services, &built);
            if (tree) tree->release();
        }
        if (host.live_created_pools() != 0 || !host.pool_errors().empty()) fail("a step's pool was not released");
    }
    return 0;
}
