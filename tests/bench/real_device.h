// A real Direct3D 9 device (Wine's) on a small window of its own, for the bench tests
// that read back what the overlay made on it.
#pragma once

#include <windows.h>
#include <d3d9.h>

namespace kestrovan {

struct RealDevice {
  HWND window = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;

  bool Create(int width, int height) {
    window = CreateWindowExA(0, "STATIC", "real device", WS_OVERLAPPED, 0, 0, width, height, nullptr, nullptr,
                             nullptr, nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (window == nullptr || d3d == nullptr) return false;
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = static_cast<UINT>(width);
    pp.BackBufferHeight = static_cast<UINT>(height);
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    return SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                       D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device));
  }
  ~RealDevice() {
    if (device != nullptr) device->Release();
    if (d3d != nullptr) d3d->Release();
    if (window != nullptr) DestroyWindow(window);
  }
};

}  // namespace kestrovan
