#pragma once
// A temporary program folder with a "soundbackends" folder below it, filled
// with copies of the built backends under the names a test needs.
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/clientlib/sound/devices/sounddevicemanager.h"
#include "tests/soundbackends/testbackendstate.h"

class TestProgramFolder {
public:
    TestProgramFolder() {
        char templ[] = "/tmp/vmx_sounddev_XXXXXX";
        m_Root = mkdtemp(templ);
        std::filesystem::create_directory(m_Root + "/soundbackends");
    }
    ~TestProgramFolder() {
        for (void* h : m_Handles) dlclose(h);
        std::error_code ec;
        std::filesystem::remove_all(m_Root, ec);
    }
    std::string base() const { return m_Root + "/"; }
    std::string backends() const { return m_Root + "/soundbackends/"; }
    std::string path(const std::string& name) const { return backends() + name; }
    // Copies a built test backend (bin/testbackends/<target>.so) under a new name.
    std::string addTestBackend(const std::string& target, const std::string& name) {
        return copy(SoundDeviceManager::programFolder() + "testbackends/" + target + ".so", name);
    }
    std::string addBackend(const std::string& file, const std::string& name) {
        return copy(SoundDeviceManager::programFolder() + "soundbackends/" + file, name);
    }
    std::string copy(const std::string& from, const std::string& name) {
        std::filesystem::copy_file(from, path(name), std::filesystem::copy_options::overwrite_existing);
        return path(name);
    }
    void addText(const std::string& name, const std::string& text) { std::ofstream(path(name)) << text; }
    // Loads a copied test backend ahead of the manager, so the test can set
    // its state before the manager registers it.
    TestBackendState* preload(const std::string& name) {
        void* h = dlopen(path(name).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) return nullptr;
        m_Handles.push_back(h);
        auto fn = reinterpret_cast<testbackend_state_t>(dlsym(h, "testbackend_state"));
        return fn ? fn() : nullptr;
    }

private:
    std::string m_Root;
    std::vector<void*> m_Handles;
};
