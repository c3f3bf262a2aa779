;redcode
;name Old style
;author Someone
;assert CORESIZE >= 100
bomb    dat     #0
start   add     #4, bomb
        mov     bomb, @bomb
        jmp     start
        djn     start, <bomb
        end     start
