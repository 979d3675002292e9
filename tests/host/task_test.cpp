// Named task slots, tracked resources with clean-up thunks, status carriers.
#include <gtest/gtest.h>

#include "call_slot.h"

namespace kalends {
namespace {

using host::StandIn;
namespace svc = test::svc;

// Global because the cleanup is reached through a thunk that passes only the task and the id;
// tests that count clean-ups reset it first.
struct Registry {
    int cleaned = 0;
    void* seen = nullptr;
};
Registry g_registry;

// A clean-up as a deliverable supplies it: it finds its object through the banks.
void cleanup(TaskHandle* task, int32_t id) {
    g_registry.cleaned += 1;
    // The id selects a bank by its high 16 bits and a slot by its low 16: 65537 is bank 1, slot 1.
    g_registry.seen = task->resource_banks[id >> 16][id & 0xFFFF];
}

// Looking up a name that was never set returns 0x80008026 and leaves the output untouched; the
// name must match at full length, and a null task fails.
TEST(TaskServices, SlotsHoldResourceIds) {
    StandIn host;
    TaskHandle* task = host.control_block()->task_context->task;
    int32_t id = -1;
    EXPECT_EQ(svc::xytngl(task, 2, "_ZQVECINTC_", 11, &id), static_cast<int32_t>(0x80008026u));
    EXPECT_EQ(id, -1);
    EXPECT_EQ(svc::xytnsl(task, 1, "_ZQVECINTC_", 11, 65537), 0);
    EXPECT_EQ(svc::xytngl(task, 2, "_ZQVECINTC_", 11, &id), 0);
    EXPECT_EQ(id, 65537);
    EXPECT_EQ(svc::xytngl(task, 2, "_ZQVECINTC", 10, &id), static_cast<int32_t>(0x80008026u));
    EXPECT_LT(svc::xytngl(nullptr, 2, "_ZQVECINTC_", 11, &id), 0);
}

TEST(TaskServices, TrackedResourceRunsItsCleanup) {
    g_registry = {};
    StandIn host;
    TaskHandle* task = host.control_block()->task_context->task;
    void* thunk = nullptr;
    int marker = 0;
    // vir2g wraps the plain function in a thunk that the task services can call as a clean-up.
    ASSERT_EQ(svc::vir2g(reinterpret_cast<void*>(&cleanup), &thunk, task, host.pidb_anchor()), 0);
    ASSERT_NE(thunk, nullptr);
    int32_t id = 0;
    // Created with a null object, the bank slot stays null until wtrsset stores one.
    ASSERT_EQ(svc::wtrscrt(task, &id, nullptr, thunk), 0);
    EXPECT_EQ(task->resource_banks[id >> 16][id & 0xFFFF], nullptr);
    EXPECT_EQ(svc::wtrsset(task, id, &marker), 0);
    EXPECT_EQ(task->resource_banks[id >> 16][id & 0xFFFF], &marker);
    ASSERT_EQ(svc::xytnsl(task, 1, "_ZQVECINTC_", 11, id), 0);

    // Deleting runs the clean-up once while the slot still holds the object, then clears the slot
    // and the name bound to the id; deleting or setting again fails without running it again.
    EXPECT_EQ(svc::wtrsdel(task, id), 0);
    EXPECT_EQ(g_registry.cleaned, 1);
    EXPECT_EQ(g_registry.seen, &marker);
    EXPECT_EQ(task->resource_banks[id >> 16][id & 0xFFFF], nullptr);
    int32_t again = 0;
    EXPECT_EQ(svc::xytngl(task, 2, "_ZQVECINTC_", 11, &again), static_cast<int32_t>(0x80008026u));
    EXPECT_LT(svc::wtrsdel(task, id), 0);  // already gone
    EXPECT_LT(svc::wtrsset(task, id, &marker), 0);
    EXPECT_EQ(g_registry.cleaned, 1);
}

TEST(TaskServices, EndingTheTaskCleansUp) {
    g_registry = {};
    StandIn host;
    TaskHandle* task = host.control_block()->task_context->task;
    void* thunk = nullptr;
    ASSERT_EQ(svc::vir2g(reinterpret_cast<void*>(&cleanup), &thunk, task, host.pidb_anchor()), 0);
    int32_t a = 0, b = 0;
    int object = 0;
    ASSERT_EQ(svc::wtrscrt(task, &a, &object, thunk), 0);
    ASSERT_EQ(svc::wtrscrt(task, &b, &object, thunk), 0);
    EXPECT_NE(a, b);
    // Ending the task runs the clean-up of each live resource, here two; a second end finds none
    // left.
    host.end_task();
    EXPECT_EQ(g_registry.cleaned, 2);
    host.end_task();
    EXPECT_EQ(g_registry.cleaned, 2);
}

TEST(TaskServices, StatusCarrier) {
    StandIn host;
    // With null arguments a carrier is still made; its release gives back its memory with no pool
    // error.
    StatusCarrier* carrier = svc::wrjnlc(nullptr, nullptr);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->magic, kStatusCarrierMagic);
    int32_t status = -1;
    EXPECT_EQ(carrier->get_status(carrier, &status), 0);
    EXPECT_EQ(status, 0);
    carrier->release(carrier);
    EXPECT_TRUE(host.pool_errors().empty());
}

}  // namespace
}  // namespace kalends
