// Taking times.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/corpus.h"

namespace orn::bench {

template <typename Action>
double secondsFor(Action action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
  std::ranges::sort(values);
  return (values.at((values.size() - 1) / 2) + values.at(values.size() / 2)) / 2;
}

// Asks every query once, and adds the seconds that each took to `times`.
template <typename Searcher>
void timeSearches(Searcher& searcher, const Queries& queries, std::vector<double>& times) {
  for (const Query& query : queries) times.push_back(secondsFor([&] { searcher.search(query); }));
}

}  // namespace orn::bench
