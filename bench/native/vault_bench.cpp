// Vault format over plain bytes: writing and reading stores of 10, 100 and 1000
// accounts (the file work of a save comes on top; see the bench test StorageSaveCost).
#include <benchmark/benchmark.h>

#include <string>

#include "storage/vault_format.h"

namespace kestrovan {
namespace {

// n accounts, five per server, with sealed texts of a realistic DPAPI blob length.
AccountStore MakeStore(int accounts) {
  AccountStore store;
  const std::string sealed(460, 'A');
  for (int i = 0; i < accounts; ++i) {
    if (i % 5 == 0) {
      store.push_back(ServerEntry{"server" + std::to_string(i / 5) + ".example.ro:7777",
                                  "Server " + std::to_string(i / 5),
                                  {"10.0.0." + std::to_string(i / 5) + ":7777"}, {}});
    }
    store.back().accounts.push_back(
        AccountRecord{"Player_" + std::to_string(i), sealed, i % 2 == 0, false});
  }
  return store;
}

void BM_SerializeVault(benchmark::State& state) {
  const AccountStore store = MakeStore(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = SerializeVault(store);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SerializeVault)->Arg(10)->Arg(100)->Arg(1000);

void BM_ParseVault(benchmark::State& state) {
  const std::string file = SerializeVault(MakeStore(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    AccountStore store;
    ParseVault(file, store);
    benchmark::DoNotOptimize(store);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ParseVault)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace kestrovan
