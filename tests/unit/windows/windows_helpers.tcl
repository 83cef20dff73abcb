# Helpers shared by the quenlet::Windows:: suites.

# Runs script in a fresh shell of this build whose shell version is forced to
# version (QUENLET_TEST_SHELL_VERSION); returns what the script prints.
proc inShellVersion {version script} {
    set file [::tcltest::makeFile $script child[incr ::childScripts].tcl]
    set ::env(QUENLET_TEST_SHELL_VERSION) $version
    try {
        return [exec [info nameofexecutable] $file]
    } finally {
        unset ::env(QUENLET_TEST_SHELL_VERSION)
        ::tcltest::removeFile $file
    }
}

# A fresh, empty directory for one test.
proc freshDir {name} {
    set dir [file join [::tcltest::temporaryDirectory] $name]
    file delete -force $dir
    file mkdir $dir
    return $dir
}
