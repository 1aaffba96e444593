#pragma once

#include <cstdlib>

#include "platform/app.hpp"

namespace lanternwell::host {

using namespace platform;

// An application for code that only hands it on: every factory fails, and nothing may ask for its record.
class StubApp final : public App {
public:
    const config::BuiltInContext& context() const override { std::abort(); }
    std::shared_ptr<Window> get_window(std::string_view) override { return nullptr; }
    Result<std::filesystem::path> resolve_resource(std::string_view) override { return fail("none"); }
    void exit(int) override {}
    std::shared_ptr<AudioBackend> audio() override { return nullptr; }
    Result<std::shared_ptr<Window>> create_window(WindowConfig) override { return fail("none"); }
    Result<std::shared_ptr<MenuItem>> create_menu_item(MenuItemConfig) override { return fail("none"); }
    Result<std::shared_ptr<Menu>> create_menu(std::vector<std::shared_ptr<MenuItem>>) override { return fail("none"); }
    Result<std::shared_ptr<TrayIcon>> create_tray_icon(TrayIconConfig) override { return fail("none"); }
};

}  // namespace lanternwell::host
