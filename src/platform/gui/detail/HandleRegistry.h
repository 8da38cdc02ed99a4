// The objects behind the handles of one kind (windows, controls, event handlers). Every
// object made is kept for the life of the process and never freed, so that a handle stays
// unique: one whose object was disposed is told from a live one and never names a newer
// object. The live ones are listed in the order they were made. Not copyable.
#pragma once

#include <algorithm>
#include <vector>

namespace platform::gui::detail {

template <class T>
class HandleRegistry {
 public:
  HandleRegistry() = default;
  HandleRegistry(const HandleRegistry&) = delete;
  HandleRegistry& operator=(const HandleRegistry&) = delete;

  // The one registry of T, itself never destroyed, so that handles outlive static
  // destruction at exit.
  static HandleRegistry& Of() {
    static auto* registry = new HandleRegistry;
    return *registry;
  }

  // Keeps object and lists it as live.
  void Add(T* object) {
    everything_.push_back(object);
    live_.push_back(object);
  }
  // Takes object off the live list; it stays kept.
  void Retire(T* object) {
    live_.erase(std::remove(live_.begin(), live_.end(), object), live_.end());
  }
  bool IsLive(const T* object) const {
    return object != nullptr && std::find(live_.begin(), live_.end(), object) != live_.end();
  }
  const std::vector<T*>& Live() const { return live_; }

 private:
  std::vector<T*> everything_;
  std::vector<T*> live_;
};

}  // namespace platform::gui::detail
