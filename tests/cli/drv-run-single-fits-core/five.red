;name Five
;author Tester
;assert 1
        jmp 0
        jmp 0
        jmp 0
        jmp 0
        jmp 0
