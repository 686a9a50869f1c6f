# The platform's device information, read by the device fingerprint.
target_link_libraries(quillon-app PUBLIC quillon-device-info)
