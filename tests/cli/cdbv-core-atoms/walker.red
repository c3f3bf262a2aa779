;redcode
;name Walker
;author cdb tests
;assert CORESIZE == 8000
start   mov.i   $0, $1
        dat     #7, #-1
        end     start
