// Libraries and data sets: placeholder until the store lands.
#include "kalends/datasets.h"
#include "standin_impl.h"

namespace kalends::host {
struct DataStore {};
void DataStoreDeleter::operator()(DataStore* store) const { delete store; }
std::unique_ptr<DataStore, DataStoreDeleter> make_data_store() {
    return std::unique_ptr<DataStore, DataStoreDeleter>(new DataStore);
}
void install_dataset_services(StandIn::Impl&) {}
void abandon_data_store(StandIn::Impl&) {}
}  // namespace kalends::host
