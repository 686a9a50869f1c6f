# The composition root opens the secret settings over the desktop keyring.
target_link_libraries(quillon-app PUBLIC quillon-credential-store)
