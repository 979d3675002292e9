// Output data sets: defining variables, writing observations and labels.
#include <algorithm>
#include <cstring>

#include "dataset_support.h"

namespace kalends::events::datasets {

namespace {

// Names are cut to this many characters in define_output, and begin_output passes the same width
// to xvputi.
constexpr int32_t kNameWidth = 32;

}  // namespace

// The row goes first through the transfer, using its own put_entry when set and xyvput otherwise.
// The data set's own write_entry runs only if that returned 0, and not when the data set has
// kDataSetServiceReads. The final status is stored in block->status and handed to xofprc when it
// is nonzero or the data set has kDataSetStatusHandling.
int32_t put_row(ReaderBlock* block, void* transfer) {
    int32_t status = 0;
    auto* t = static_cast<HostTransfer*>(transfer);
    if (t != nullptr) status = t->put_entry != nullptr ? t->put_entry(t, 0) : xyvput(t, 0);
    if (block == nullptr) return status;
    auto* data_set = static_cast<HostDataSet*>(block->handle);
    // A host whose data sets have a write entry of their own writes there too.
    if (status == 0 && data_set != nullptr && data_set->write_entry != nullptr &&
        (data_set->flags & kDataSetServiceReads) == 0)
        status = data_set->write_entry(block);
    block->status = status;
    if (status != 0 || (data_set != nullptr && (data_set->flags & kDataSetStatusHandling) != 0))
        status = xofprc(block, status, 4);
    return status;
}

// Returns kStatusNotOpen when xvnamei gives no attribute slot. The name keeps at most kNameWidth
// characters, so a 40-character name keeps its first 32 and name_length becomes 32.
int32_t define_output(void* transfer, const OutputVariable& v, void* buffer, int32_t width) {
    VariableAttributes* a = xvnamei(transfer);
    if (a == nullptr) return kStatusNotOpen;
    a->type = v.type;
    a->length = v.length;
    const int64_t name_length = std::min<int64_t>(static_cast<int64_t>(std::strlen(v.name)), kNameWidth);
    a->name_length = static_cast<int16_t>(name_length);
    vzmp(v.name, name_length, a->name, kNameWidth);
    if (v.label != nullptr) {
        // A negative label_length means the label is measured with strlen. The stored label_length
        // then comes from wzstrip over the whole field, not from that count.
        const int64_t n = v.label_length < 0 ? static_cast<int64_t>(std::strlen(v.label)) : v.label_length;
        const int64_t kept = std::clamp<int64_t>(n, 0, kEvLabelRoom);
        vzmp(v.label, kept, a->label, kEvLabelRoom);
        a->label_length = static_cast<int16_t>(wzstrip(a->label, kEvLabelRoom));
    }
    if (v.format != nullptr) {
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(std::strlen(v.format)), sizeof a->format);
        vzmp(v.format, n, a->format, sizeof a->format);
        a->format_length = static_cast<int16_t>(wzstrip(a->format, sizeof a->format));
        a->format_width = v.format_width;
    }
    // xvputd receives its own copy of the cut name, the same kNameWidth characters that the
    // attribute slot holds.
    char name[kNameWidth];
    vzmp(v.name, name_length, name, kNameWidth);
    return xvputd(transfer, name, 0, buffer, width, 0, 0);
}

// The length from xpmstr is clamped to 0..kEvLabelRoom before the text is terminated at it, so a
// negative or oversized length never becomes the terminator's index.
CatalogueText plain_catalogue_text(int32_t number) {
    CatalogueText t(0);
    t.length = xpmstr(t.text, kEvLabelRoom, model::kCatalogue, number, ' ');
    t.length = std::clamp<int64_t>(t.length, 0, kEvLabelRoom);
    t.text[t.length] = '\0';
    return t;
}

// On failure node->reader.transfer is cleared, so end_output and ZTSDKPutDKPer skip the node.
bool begin_output(DataSetNode* node, int32_t capacity) {
    void* transfer = nullptr;
    const int32_t status = xvputi(node->reader.handle, capacity, kNameWidth, &transfer);
    if (status != 0 || transfer == nullptr) {
        allocation_failed();
        node->reader.transfer = nullptr;
        return false;
    }
    node->reader.transfer = transfer;
    return true;
}

void end_output(DataSetNode* node) {
    if (node->reader.transfer == nullptr) return;
    if (xvpute(node->reader.transfer) != 0) allocation_failed();
}

// A label that is already set is kept. The default comes from catalogue text number, and it
// reaches the reader's handle through xoinfo only when a reader is open.
void default_label(DataSetNode* node, int32_t number) {
    if (node->label.length > 0) return;
    const CatalogueText label(number);
    node->label.length = static_cast<int16_t>(label.length);
    vzmp(label.text, label.length, node->label.text, sizeof node->label.text);
    if (node->reader.handle != nullptr) xoinfo(node->reader.handle, kInfoSetLabel, &node->label);
}

}  // namespace kalends::events::datasets
