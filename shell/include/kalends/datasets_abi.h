// Records of the host's data-set, utility-file, name and locale services
// (vectors 212, 48, 39/182 and 21). The host defines these layouts; every
// offset is checked at compile time.
//
// How the stand-in's services behave (signatures in services.def):
//   xoopen(&h, block)        0 and a handle, or a negative status (handle NULL)
//   xoclose(h, 0)            0; an output is renamed into place; idempotent
//   xoinfo(h, item, out)     items below; 2/3 answer the count (also in *out as int64)
//   xvfind(h, name, len, &n, 0)   0 and n >= 1 (case-insensitive), or kStatusNoSuchVariable
//   xvname(h, n, &attr)      0, or a negative status
//   xvgeti(h, 3, &tr) / xvgetd(tr, n, 0, buf, width, 8, type, 0) / xvsele(h) / xvgete(tr)
//                            bind variable n to buf: a number (a double, width 8) or a
//                            text (blank padded or cut to width); the expected type is
//                            `type` (kVariableNumeric / kVariableCharacter) or, with 0,
//                            width 8 a number and any other width a text; a type
//                            mismatch binds nothing and answers kStatusTypeMismatch
//   xybyget(block)           0 and block->observation != NULL; at the end of the data
//                            (or of a BY group) block->observation = NULL and kStatusEndOfData;
//                            a row that cannot be read answers kStatusRowRefused (logged
//                            with its line) and the next call reads on after it
//   xyvget(tr, 0)            moves the current observation into the bound buffers
//   xvget1f(h, n, &x)        the numeric value of variable n in the current observation
//   xbyrwnd(h, 66)           back to the first observation (of the current BY group)
//   xopnt(block)             the next xybyget reads observation block->observation_number
//                            (1..n, or kLastObservation); nonzero when there is none
//   xvputi(h, capacity, name width, &tr) / xvnamei(tr) -> attribute record to fill /
//   xvputd(tr, name, 0, buf, width, 0, 0) / xvputcv(tr, input h, numbers, count, 0) / xvpute(tr)
//                            define output variables; xvputd reads the name over the
//                            name width (blank padded) and takes type, length, label and
//                            format from the record xvnamei handed out (reset each time);
//                            xvputcv copies input variables and binds them to the input's
//                            current observation
//   xyvput(tr, 0)            writes one observation from the bound buffers
//   xofprc(block, status, mode)   logs a negative status, returns it unchanged
//   xcopen(&ch, block) / xcwrite / xcread (0, kStatusEndOfData with nothing left,
//                            negative for a short record) / xcpoint(ch, pos, count):
//                            pos >= 0 seeks to that byte, -2 truncates at the current
//                            position / xcclose(ch, 1)
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// A name of at most 32 characters: a 16-bit length, then the characters,
// blank padded. znamdiv writes both levels of a two-level name this way.
struct HostName {
    int16_t length;
    char text[32];
};

// Open-parameter block of xoopen (data sets) and xcopen (utility files).
// Callers zero it and fill the fields they use.
struct HostOpenBlock {
    char libref[8];          // 0: blank padded; all blanks = a one-level name (WORK)
    uint8_t reserved8[40];
    int16_t member_length;   // 48
    char member[32];         // 50: blank padded, case-insensitive
    char type[8];            // 82: "UTILITY " for xcopen; not read by xoopen
    uint8_t reserved90[14];
    uint32_t mode;           // 104: mode word (0x4000001, 0x1000001; not interpreted)
    int32_t minus_one;       // 108: -1
    int32_t access;          // 112: kOpenInput or kOpenOutput
    uint8_t reserved116[4];
    uint32_t attributes;     // 120: utility files: 0x84000008
    uint8_t reserved124[4];
};
constexpr int32_t kOpenInput = 1;
constexpr int32_t kOpenOutput = 2;

// What a data-set handle designates: the head of the host's data-set record.
// The stand-in marks every data set for service reads and offers no read or
// write entry of its own, so readers call xybyget and writers xyvput.
struct HostDataSet {
    uint32_t magic;                        // 0: kHostDataSetMagic
    uint32_t flags;                        // 4: kDataSetServiceReads | kDataSetStatusHandling
    int32_t (*read_entry)(void* block);    // 8: null in the stand-in
    int32_t (*write_entry)(void* block);   // 16: null in the stand-in
    void* current_record;                  // 24: null in the stand-in
    int64_t observations_read;             // 32: observations read through this handle
};
constexpr uint32_t kHostDataSetMagic = 0x4B445331u;  // "KDS1"
constexpr uint32_t kDataSetServiceReads = 1;
constexpr uint32_t kDataSetStatusHandling = 2;

// A variable transfer (made by xvgeti for input, xvputi for output).
struct HostTransfer {
    uint32_t magic;                        // 0: kHostTransferMagic
    uint32_t reserved4;
    int32_t (*move_entry)(void* transfer, int32_t zero);  // 8: null: use xyvget
    int32_t (*put_entry)(void* transfer, int32_t zero);   // 16: null: use xyvput
};
constexpr uint32_t kHostTransferMagic = 0x4B545231u;  // "KTR1"

// The reader block: the head of a DataSetNode, or a reader of the caller's.
// Callers zero it, store the handle and keep the transfer handle in it.
struct ReaderBlock {
    void* handle;            // 0: the data-set handle
    void* observation;       // 8: current observation; NULL at the end of the data
    uint32_t flags;          // 16: reader flags (0x40: counting)
    int32_t read_mode;       // 20: read-mode word
    void* transfer;          // 24: the variable-transfer handle
    int64_t observation_number;  // 32: for xopnt: 1..n, or kLastObservation
    int32_t status;          // 40: status of the last read or write
    uint8_t reserved44[20];
};
constexpr int64_t kLastObservation = -1;

// Attributes of one variable: filled by xvname; for output variables, the
// record xvnamei hands out, which the caller fills before xvputd.
struct VariableAttributes {
    int32_t type;                // 0: kVariableNumeric or kVariableCharacter
    int32_t length;              // 4: bytes; 8 for numeric variables, 1..32767 for character ones
                                 //    (xvnamei resets it to 0: the width xvputd binds)
    int16_t name_length;         // 8
    char name[32];               // 10: blank padded
    int16_t format_length;       // 42: 0 = no format
    char format[50];             // 44: format name without width, blank padded, upper case
    int16_t format_width;        // 94: 0 = the format's default width
    int16_t format_decimals;     // 96
    int16_t label_length;        // 98: 0 = no label
    char label[256];             // 100: blank padded
};
constexpr int32_t kVariableNumeric = 1;
constexpr int32_t kVariableCharacter = 2;

// Information items of xoinfo.
constexpr int32_t kInfoObservations = 2;        // out int64 (also the result): observation count
constexpr int32_t kInfoObservationsExact = 3;   // same
constexpr int32_t kInfoCreated = 11;            // out 8 bytes: creation datetime (double)
constexpr int32_t kInfoModified = 12;           // out 8 bytes: modification datetime (double)
constexpr int32_t kInfoLabel = 14;              // out DataSetLabel
constexpr int32_t kInfoSetLabel = 22;           // in DataSetLabel (output data sets only)
constexpr int32_t kInfoArea81 = 81;             // out kInfoArea81Size bytes
constexpr int32_t kInfoLine = 91;               // out int64 (also the result): the line the current observation starts on, 0 when none
constexpr std::size_t kInfoArea81Size = 64;

struct DataSetLabel {
    int16_t length;
    char text[256];  // blank padded
};

// Session locale record of wztxgcli.
struct LocaleRecord {
    int32_t id;
    int16_t length;
    char name[32];  // blank padded
};

// Status words of the data-set and utility-file services.
constexpr int32_t kStatusEndOfData = 0x801;  // positive: end of data (bit 31 clear)
constexpr int32_t kStatusDataSetFailed = static_cast<int32_t>(0x80000801u);
constexpr int32_t kStatusNoSuchVariable = static_cast<int32_t>(0x80000802u);
constexpr int32_t kStatusNotOpen = static_cast<int32_t>(0x80000804u);
constexpr int32_t kStatusBadName = static_cast<int32_t>(0x80000806u);
constexpr int32_t kStatusTypeMismatch = static_cast<int32_t>(0x80000807u);
// xybyget: the observation cannot be read (a ragged row, a cell that is not a
// value of its variable); the message names its line and the next read goes
// on after it.
constexpr int32_t kStatusRowRefused = static_cast<int32_t>(0x80000809u);

}  // extern "C"

static_assert(sizeof(HostName) == 34);
static_assert(offsetof(HostOpenBlock, member_length) == 48);
static_assert(offsetof(HostOpenBlock, member) == 50);
static_assert(offsetof(HostOpenBlock, type) == 82);
static_assert(offsetof(HostOpenBlock, mode) == 104);
static_assert(offsetof(HostOpenBlock, access) == 112);
static_assert(offsetof(HostOpenBlock, attributes) == 120);
static_assert(sizeof(HostOpenBlock) == 128);
static_assert(offsetof(HostDataSet, observations_read) == 32);
static_assert(offsetof(HostTransfer, put_entry) == 16);
static_assert(offsetof(ReaderBlock, transfer) == 24);
static_assert(offsetof(ReaderBlock, status) == 40);
static_assert(sizeof(ReaderBlock) == 64);
static_assert(offsetof(VariableAttributes, format) == 44);
static_assert(offsetof(VariableAttributes, format_width) == 94);
static_assert(offsetof(VariableAttributes, label) == 100);
static_assert(sizeof(VariableAttributes) == 356);
static_assert(sizeof(DataSetLabel) == 258);
static_assert(sizeof(LocaleRecord) == 40);
