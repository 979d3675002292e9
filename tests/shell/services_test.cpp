/*
 * Exercises the service entry points a plug-in calls into the host, with FakeHost standing in for
 * the host's vectors. Each test installs a fake function at a vector and calls the entry. It then
 * checks that arguments, doubles, out-parameters and variable arguments arrive unchanged, that the
 * result comes back, and that only that vector's byte was cleared. Later tests cover the pool
 * handlers, the table builder xfmuent and the task-context lookup through the control block.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fake_host.h"

namespace {

using kalends::test::FakeHost;

// SetUp sets every vector byte to 0xAA; expect_only_cleared then requires 0 at the called vector
// and 0xAA everywhere else. A test that calls several entries refills the bytes between calls.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override { host->fill_bytes(0xAA); }
    // Every byte but the one of `vector` is still set.
    void expect_only_cleared(int vector) {
        for (int v = 0; v < FakeHost::kVectors; ++v)
            EXPECT_EQ(host->bytes()[size_t(v)], v == vector ? 0 : 0xAA) << "vector " << v;
    }
    std::unique_ptr<FakeHost> host = std::make_unique<FakeHost>();
};

// Arguments recorded by the fakes, shared by every test here and reset or cleared before each use.
std::vector<int64_t> seen;

void fake_xexit(int32_t code, int32_t detail) { seen = {code, detail}; }

TEST_F(ServiceTest, EntryClearsTheByteOfItsVectorOnly) {
    host->install(39, 4, &fake_xexit);
    xexit(1016, 9);
    EXPECT_EQ(seen, (std::vector<int64_t>{1016, 9}));
    expect_only_cleared(39);
}

int32_t fake_xyrcgef(const char* name, int32_t name_length, int32_t a, int32_t b, int32_t size, char** buffer,
                     int64_t* length, int32_t c, TaskHandle* task) {
    seen = {reinterpret_cast<intptr_t>(name), name_length, a, b, size, reinterpret_cast<intptr_t>(buffer),
            reinterpret_cast<intptr_t>(length), c, reinterpret_cast<intptr_t>(task)};
    *length = 3;
    return -17;
}

TEST_F(ServiceTest, NineArgumentsPassUnchanged) {
    // All nine arguments, including a pointer above 32 bits and INT32_MAX, must reach the fake as
    // given. The caller must also see the 3 written through length, along with the -17 result.
    host->install(39, 56, &fake_xyrcgef);
    char* buffer = nullptr;
    int64_t length = 0;
    auto* task = reinterpret_cast<TaskHandle*>(uintptr_t{0x1234567890});
    const char* name = "EVENTDS";
    EXPECT_EQ(xyrcgef(name, 7, -1, 2, 256, &buffer, &length, 0x7FFFFFFF, task), -17);
    const std::vector<int64_t> expected = {reinterpret_cast<intptr_t>(name), 7, -1, 2, 256,
                                           reinterpret_cast<intptr_t>(&buffer), reinterpret_cast<intptr_t>(&length),
                                           0x7FFFFFFF, 0x1234567890};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(length, 3);  // out-parameters reach the caller
    expect_only_cleared(39);
}

std::vector<uint64_t> seen_doubles;
double fake_zmdy(double month, double day, double year) {
    seen_doubles = {std::bit_cast<uint64_t>(month), std::bit_cast<uint64_t>(day), std::bit_cast<uint64_t>(year)};
    return -0.0;
}

TEST_F(ServiceTest, DoublesPassUnchanged) {
    host->install(164, 11, &fake_zmdy);
    // Compared by bits, so both the NaN pattern of an argument and the sign of the -0.0 result
    // must survive the call.
    const double special = std::bit_cast<double>(0xFFFFEF0000000000ull);  // .O
    const double result = zmdy(2.5, special, -1e300);
    EXPECT_EQ(std::bit_cast<uint64_t>(result), std::bit_cast<uint64_t>(-0.0));
    EXPECT_EQ(seen_doubles, (std::vector<uint64_t>{std::bit_cast<uint64_t>(2.5), 0xFFFFEF0000000000ull,
                                                   std::bit_cast<uint64_t>(-1e300)}));
    expect_only_cleared(164);
}

int32_t fake_zidmdyd(int32_t* month, int32_t* day, int32_t* year, double date) {
    *month = 1;
    *day = 2;
    *year = int32_t(date);
    return 5;
}

TEST_F(ServiceTest, StatusOfDateSplitReachesTheCaller) {
    host->install(40, 303, &fake_zidmdyd);
    int32_t m = 0, d = 0, y = 0;
    EXPECT_EQ(zidmdyd(&m, &d, &y, 1960.0), 5);
    // All three out-values checked in one comparison: 1·10000 + 2·1000 + 1960 = 13960.
    EXPECT_EQ(m * 10000 + d * 1000 + y, 10000 + 2000 + 1960);
    expect_only_cleared(40);
}

std::string formatted;
// Fakes that take the remaining arguments as a va_list, the form in which the printf-style entries
// pass them on.
int64_t fake_xpsstr(char* buffer, int64_t capacity, const char* format, va_list rest) {
    const int n = std::vsnprintf(buffer, size_t(capacity), format, rest);
    formatted.assign(buffer);
    return n;
}
void fake_xpmrlog(TaskHandle* task, int32_t catalogue, int32_t number, va_list rest) {
    const char* text = va_arg(rest, const char*);
    const double value = va_arg(rest, double);
    const int64_t wide = va_arg(rest, int64_t);
    formatted = std::to_string(reinterpret_cast<intptr_t>(task)) + " " + std::to_string(catalogue) + "/" +
                std::to_string(number) + " " + text + " " + std::to_string(value) + " " + std::to_string(wide);
}
void fake_xebug(const char* format, va_list rest) {
    char buffer[64];
    std::vsnprintf(buffer, sizeof buffer, format, rest);
    formatted = buffer;
}

TEST_F(ServiceTest, PrintfStyleServicesReceiveAVaList) {
    host->install(39, 79, &fake_xpsstr);
    char buffer[32];
    // 2.25 is exact in binary and %.1f rounds the tie to even, giving "42-x-2.2", 8 characters.
    EXPECT_EQ(xpsstr(buffer, sizeof buffer, "%d-%s-%.1f", 42, "x", 2.25), 8);
    EXPECT_EQ(formatted, "42-x-2.2");
    expect_only_cleared(39);

    host->fill_bytes(0xAA);
    host->install(39, 125, &fake_xpmrlog);
    // The fake reads the rest as a string, a double and an int64_t in that order, so 1 << 40 is
    // passed as int64_t{1} to match that width.
    xpmrlog(reinterpret_cast<TaskHandle*>(uintptr_t{8}), 1023, 352, "EASTR", 0.5, int64_t{1} << 40);
    EXPECT_EQ(formatted, "8 1023/352 EASTR 0.500000 1099511627776");
    expect_only_cleared(39);

    host->fill_bytes(0xAA);
    host->install(206, 6, &fake_xebug);
    xebug("zintck2: bad intcode=%i", 99);
    EXPECT_EQ(formatted, "zintck2: bad intcode=99");
    expect_only_cleared(206);
}

// A pool of the test's own that counts live blocks.
struct CountingPool {
    // ops must be the first member: the pool pointer handed to allocate and release is cast back
    // to the CountingPool, and the static_assert below checks this. allocate records the size and
    // flags even when fail makes it return null.
    MemoryPool ops{&CountingPool::allocate, &CountingPool::release};
    int live = 0;
    int64_t last_bytes = 0;
    int32_t last_flags = 0;
    bool fail = false;
    static void* allocate(MemoryPool* pool, int64_t bytes, int32_t flags) {
        auto* self = reinterpret_cast<CountingPool*>(pool);
        self->last_bytes = bytes;
        self->last_flags = flags;
        if (self->fail) return nullptr;
        ++self->live;
        return ::operator new(size_t(bytes));
    }
    static void release(MemoryPool* pool, void* block, int64_t, int32_t) {
        --reinterpret_cast<CountingPool*>(pool)->live;
        ::operator delete(block);
    }
};
static_assert(offsetof(CountingPool, ops) == 0);

TEST_F(ServiceTest, PoolEntriesCallThePoolOperations) {
    CountingPool pool;
    void* block = vmalcp_handler(&pool.ops, 24, kPoolArrayB);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(pool.last_bytes, 24);
    EXPECT_EQ(pool.last_flags, kPoolArrayB);
    void* other = vmalloc_handler(&pool.ops, 8, kPoolZeroFilled);
    EXPECT_EQ(pool.live, 2);
    vmfree_handler(&pool.ops, block, -1, 4);
    vmfree_handler(&pool.ops, other, 8, 0);
    // Freeing null leaves live at 0, so a null block never reaches release; a null pool makes
    // allocation return null.
    vmfree_handler(&pool.ops, nullptr, 0, 4);
    EXPECT_EQ(pool.live, 0);
    EXPECT_EQ(vmalcp_handler(nullptr, 8, kPoolZeroFilled), nullptr);
}

// Only types 1 and 2 build a table. Other types, and type 2 with a negative count, return null
// without asking the pool (last_bytes stays 0). Type 2 with no functions still allocates one
// zero-filled 8-byte word.
TEST_F(ServiceTest, TableBuilderRefusesOtherTypesWithoutAllocating) {
    CountingPool pool;
    host->control_block()->module_table_pool = &pool.ops;
    FunctionItem items[1]{};
    void* impls[1] = {nullptr};
    for (int32_t type : {0, 3, -1, 99}) EXPECT_EQ(xfmuent(type, 1, items, impls), nullptr) << type;
    EXPECT_EQ(xfmuent(2, -1, nullptr, impls), nullptr);
    EXPECT_EQ(pool.last_bytes, 0);
    EXPECT_EQ(pool.live, 0);

    void* empty = xfmuent(2, 0, nullptr, nullptr);  // no functions: just word 0
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(pool.last_bytes, 8);
    EXPECT_EQ(pool.last_flags, kPoolZeroFilled);
    CountingPool::release(&pool.ops, empty, 8, 4);
}

// Fakes that log their calls into seen: the memory message as 1000000 + bytes, the exit as code ×
// 10 + detail.
int64_t memdef_answer = 0;
int64_t fake_xmemdef() { return memdef_answer; }
void fake_xmemmsg(int64_t bytes) { seen.push_back(1000000 + bytes); }
void fake_xexit_recorded(int32_t code, int32_t detail) { seen.push_back(code * 10 + detail); }

TEST_F(ServiceTest, TableBuilderEndsTheStepWhenThePoolIsExhausted) {
    CountingPool pool;
    pool.fail = true;
    host->control_block()->module_table_pool = &pool.ops;
    host->install(39, 30, &fake_xmemdef);
    host->install(39, 38, &fake_xmemmsg);
    host->install(39, 4, &fake_xexit_recorded);
    FunctionItem items[1]{};
    seen.clear();
    memdef_answer = 16;
    EXPECT_EQ(xfmuent(1, 1, items, nullptr), nullptr);  // our xexit returns; a real one does not
    // 16 bytes give 1000016, then 1016 × 10 + 0 = 10160; with xmemdef answering 0, only the exit
    // is recorded.
    EXPECT_EQ(seen, (std::vector<int64_t>{1000016, 10160}));
    seen.clear();
    memdef_answer = 0;
    EXPECT_EQ(xfmuent(1, 1, items, nullptr), nullptr);
    EXPECT_EQ(seen, (std::vector<int64_t>{10160}));
}

// task_context comes from the control block only while host_mode is 0; task_handle follows the
// context's task and is null whenever there is no context.
TEST_F(ServiceTest, TaskContextOnlyInHostModeZero) {
    TaskHandle task{};
    TaskContext context{};
    context.task = &task;
    ControlBlock* cb = host->control_block();
    cb->task_context = &context;
    EXPECT_EQ(kalends::task_context(), &context);
    EXPECT_EQ(kalends::task_handle(), &task);
    cb->host_mode = 1;
    EXPECT_EQ(kalends::task_context(), nullptr);
    EXPECT_EQ(kalends::task_handle(), nullptr);
    cb->host_mode = 0;
    cb->task_context = nullptr;
    EXPECT_EQ(kalends::task_handle(), nullptr);
}

}  // namespace
