;name Both
;assert 1
        org 1
        dat 0
        dat 1
        end 1
