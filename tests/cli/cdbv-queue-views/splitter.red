;redcode
;name Splitter
;author cdb tests
;assert CORESIZE == 8000
start   spl     1
        spl     1
        jmp     -2, #3
